// Profile (INI) files in place of the system's profile functions. This is the
// only code that touches an INI file.
//
// The file is UTF-8 text (the Linux desktop has no ANSI code page of its own);
// bytes are taken as they are, so an old file in another encoding still reads.
//
// Reading:
//   - "[name]" starts a section (text after the "]" is ignored); "key=value"
//     is a key line; a line whose first non-blank character is ";" or "#" is a
//     comment; lines before the first section belong to none.
//   - Section and key names match without regard to ASCII case.
//   - The first section of a name wins, and within it the first key of a name;
//     a key is looked for only in that first section.
//   - Blanks (space, tab) around names and values are trimmed, then one pair of
//     matching quotes ("..." or '...') around a value is removed.
//   - LF and CRLF line ends both read; a UTF-8 byte order mark is skipped.
//   - A result is cut to kMaxProfileValue bytes, never inside a UTF-8 sequence.
//   - A missing file, section or key gives the default. So does a file that is
//     not a regular file, cannot be read or is larger than kMaxProfileFile.
//
// Writing (in memory, then Save):
//   - A key's line is changed in place: its text up to the value stays.
//   - A missing key goes right after the last key line of its section, so
//     blank lines and comments that close the section stay below it.
//   - A missing section goes at the end of the file, after a blank line unless
//     the file is empty or already ends in one.
//   - Every other line keeps its bytes and its own line end. New lines take
//     the line end of the file's first line; a new file uses LF.
//   - A value is stored as it is, unless it would not read back the same
//     (blanks at either end, or matching quotes around it): then it is stored
//     inside one pair of double quotes, which the reader removes again.
//   - A value holding CR, LF or NUL cannot be stored in a line and raises
//     EIniFileException, so the file's line structure can never be broken.
//
// Saving replaces the file atomically: the whole text goes to a temporary
// file in the same folder, which is synced, given the old file's owner, group
// and permissions and renamed over it; a crash or a full disk leaves the old
// file or the new one, never a mix. A file that the saver may write but whose
// owner and group a new file of the saver's cannot take (another user's file
// in a shared, group-writable folder) is written in place instead, so it keeps
// its owner, group and mode: room for the new text is claimed first, so a
// full disk still leaves it as it was; only a crash during that one write can
// leave a mix. Nothing is written when the text has not changed. A file
// that is read-only (no write permission bit, even for root), a folder that
// cannot be written, a missing folder, or a file that exists but could not be
// read (saving would lose its contents) raise EIniFileException and leave
// everything as it was. A symbolic link is followed: its target is replaced.
#pragma once

#include "translatable.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaxProfileValue = 2047;  // a 2048-byte buffer less its terminator
inline constexpr std::size_t kMaxProfileFile = std::size_t{16} << 20;

// The write error of the profile layer; what() is "<path> に書き込めません".
// The message, the path for %1; translated in the context
// "EIniFileException" where it is shown.
inline constexpr char kCannotWriteText[] = QT_TRANSLATE_NOOP("EIniFileException", "%1 に書き込めません");

class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const std::string& path);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class ProfileFile {
public:
    // Reads the file's lines; never fails (see the reading rules above).
    static ProfileFile Load(std::string path);

    const std::string& Path() const { return path_; }

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // Changes the in-memory lines only. Names must be non-empty, free of
    // blanks at their ends and of CR, LF and NUL; a section name without "]",
    // a key without "=" and not starting like a section or a comment
    // (std::invalid_argument otherwise: names are the program's constants).
    void SetString(std::string_view section, std::string_view key, std::string_view value);

    // The file's text as Save would write it.
    std::string Text() const;

    // Raises EIniFileException when Save could not succeed as things stand.
    void CheckWritable() const;

    // Writes the lines atomically (see above); raises EIniFileException.
    void Save();

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\n", "\r\n" or "" for a last line without one
    };
    struct SectionSpan {
        std::size_t header;  // index of the "[name]" line
        std::size_t end;     // one past its last line
    };

    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    friend bool CreateProfileFileFrom(const std::string& seedPath, const std::string& path);

    bool FindSection(std::string_view section, SectionSpan& span) const;
    bool FindKey(const SectionSpan& span, std::string_view key, std::size_t& index) const;
    const std::string& NewLineEnd() const;
    void InsertLine(std::size_t at, std::string text);

    std::string path_;
    std::vector<Line> lines_;
    std::string savedText_;      // the text as it is on disk
    bool existed_ = false;       // something stands at the path
    bool unreadable_ = false;    // it exists but its lines could not be had
};

// Starts a missing file at `path` as a copy of the text of the file at
// `seedPath`, read by the rules above. The copy is a new file of the caller's,
// 0666 less the umask, whatever the seed's owner and mode: a read-only seed
// must not give a file that can never be saved, nor a world-writable one a
// world-writable copy. It appears whole or not at all. False, with nothing
// changed, when something stands at `path`, the seed cannot be read or the
// copy cannot be made.
bool CreateProfileFileFrom(const std::string& seedPath, const std::string& path);

// False for a value that holds CR, LF or NUL: SetString refuses it.
bool FitsInProfileLine(std::string_view value);

// One-shot forms of the system calls: read one value; set one value and save.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view def);
void WriteProfileString(const std::string& path, std::string_view section,
                        std::string_view key, std::string_view value);

// Test hook: called at the steps of a save with the temporary file's path.
// Whatever it throws fails the save like a write error (the temporary file is
// removed, the old file left as it was); a hook that ends the process stands
// for a crash. Pass nullptr to remove it.
enum class SaveStep { TempCreated, BeforeRename };
using SaveHook = std::function<void(SaveStep step, const std::string& tempPath)>;
void SetSaveHook(SaveHook hook);

}  // namespace platform
