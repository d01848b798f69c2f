// TIniFile: the INI file class of the clock, on the profile layer.
//
// Creating one does not touch the file; the file is read at the first call.
// Writes are kept in memory and reach the disk in one atomic replacement in
// UpdateFile, so a save of every setting costs one file, not one per key.
// The write error still comes where a write cannot succeed: the first Write*
// checks that the file can be replaced and raises EIniFileException
// ("<path> に書き込めません") at that key, so the caller's later keys are not
// written; UpdateFile raises the same when the replacement itself fails.
// Either way the old file stays whole. The destructor neither writes nor
// throws.
//
// Value rules:
//   - ReadInteger: decimal with an optional sign, or, for a value longer than
//     two characters that starts with "0x" or "0X", hexadecimal digits. Any
//     other text ("12abc", "0x", "1 2"), an empty value and a number outside
//     the range of int give the default.
//   - ReadBool: ReadInteger with the default 1 or 0; any nonzero number is true.
//   - WriteInteger writes decimal, WriteBool "1" or "0", WriteString the text
//     unchanged (see profile.h for values that need quotes or cannot be stored).
#pragma once

#include "profile.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class TIniFile {
public:
    explicit TIniFile(std::string fileName, ProfileOrigin origin = ProfileOrigin::Own)
        : fileName_(std::move(fileName)), origin_(origin) {}
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;
    ~TIniFile() = default;

    const std::string& FileName() const { return fileName_; }
    // The file as read (at the first call if nothing was read yet).
    const ProfileFile& File() { return Profile(); }

    std::string ReadString(std::string_view section, std::string_view ident, std::string_view def);
    int ReadInteger(std::string_view section, std::string_view ident, int def);
    bool ReadBool(std::string_view section, std::string_view ident, bool def);
    bool ValueExists(std::string_view section, std::string_view ident);

    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    void UpdateFile();

private:
    ProfileFile& Profile();
    ProfileFile& ProfileForWriting();

    std::string fileName_;
    ProfileOrigin origin_;
    std::optional<ProfileFile> profile_;
    bool checked_ = false;  // the file was found writable at the first write
};

// The integer rule of ReadInteger on a value already read; nullopt for text
// that is not a number of the rule.
std::optional<int> ParseIniInteger(std::string_view text);

}  // namespace platform
