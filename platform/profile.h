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
//     not a regular file, cannot be read or is larger than kMaxProfileFile,
//     and one that the user's own file may not be (see own_file.h and
//     below): Problem() then says why. Only a regular file is opened, and
//     without waiting: a FIFO swapped in at the last moment cannot block.
//   - The text is kept as the file's bytes and nothing more: a blank line or
//     comment costs its bytes, a key line the same; lookups walk the text.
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
// everything as it was. A symbolic link is followed only by the rules of
// own_file.h (the user's or root's, in a folder no one else can write): its
// target is replaced. Another user's file is written only as the shared file
// above (group-writable, of a group of the saver's, in a folder writable by
// such a group and not by everyone); any other raises EIniFileException.
// The file and its folder are reached once, by descriptor, and the entry is
// looked at again before it is replaced, so nothing swapped in meanwhile is
// written through.
#pragma once

#include "own_file.h"
#include "translatable.h"

#include <cstddef>
#include <cstdint>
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

// Whose file is read: the user's own (by the rules above) or the
// administrator's seed, which is only ever read and is taken as it stands.
enum class ProfileOrigin { Own, Seed };

class ProfileFile {
public:
    // Reads the file's text; never fails (see the reading rules above).
    static ProfileFile Load(std::string path, ProfileOrigin origin = ProfileOrigin::Own);

    const std::string& Path() const { return path_; }
    bool Exists() const { return existed_; }

    // Why the file could not be had (Refusal::None when it was read or is
    // missing), and what stood at the path.
    Refusal Problem() const { return problem_; }
    const struct stat& ProblemStat() const { return problemStat_; }

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def) const;
    bool HasKey(std::string_view section, std::string_view key) const;

    // Changes the in-memory text only. Names must be non-empty, free of
    // blanks at their ends and of CR, LF and NUL; a section name without "]",
    // a key without "=" and not starting like a section or a comment
    // (std::invalid_argument otherwise: names are the program's constants).
    void SetString(std::string_view section, std::string_view key, std::string_view value);

    // The file's text as Save would write it.
    const std::string& Text() const { return text_; }

    // Raises EIniFileException when Save could not succeed as things stand.
    void CheckWritable() const;

    // Writes the text atomically (see above); raises EIniFileException.
    void Save();

private:
    struct SectionSpan {
        std::size_t header;  // offset of the "[name]" line
        std::size_t body;    // offset of the line after it
        std::size_t end;     // offset of the next section's line, or the end
    };
    struct LineAt {
        std::size_t begin;    // first byte
        std::size_t textEnd;  // one past its text, before the line end
        std::size_t next;     // the next line's first byte
    };

    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    friend bool CreateProfileFileFrom(const std::string& seedPath, const std::string& path);

    LineAt LineFrom(std::size_t begin) const;
    bool FindSection(std::string_view section, SectionSpan& span) const;
    bool FindKey(const SectionSpan& span, std::string_view key, LineAt& line) const;
    std::string_view NewLineEnd() const;
    // Inserts a line with its line end at `at`; the offset of the line's first byte.
    std::size_t InsertLine(std::size_t at, std::string_view line);
    bool ReadFrom(int fd);
    bool Unusable() const { return problem_ != Refusal::None && problem_ != Refusal::NoFolder; }

    std::string path_;
    std::string text_;          // the file's bytes, changed in place by SetString
    bool changed_ = false;      // text_ is not what the file holds
    bool existed_ = false;      // something stands at the path
    Refusal problem_ = Refusal::None;
    struct stat problemStat_ {};
    // The last section looked for, so that a run of keys in one section walks
    // the text once; kept right by SetString, the only change to the text.
    struct FoundSection {
        std::string name;  // empty: nothing looked for yet
        bool found = false;
        SectionSpan span{};
    };
    mutable FoundSection lastSection_;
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

// A 64-bit FNV-1a hash of a text: what the clock last read or wrote, told
// apart from what another hand wrote since.
std::uint64_t TextFingerprint(std::string_view text);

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
