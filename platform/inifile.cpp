/*
 * Reads and writes typed INI values as text in one in-memory profile, loaded on first use.
 * Integers and booleans pass through ReadString and WriteString, so reads see earlier writes that
 * are not yet saved. UpdateFile is what saves them.
 */
#include "inifile.h"

#include <charconv>
#include <limits>

namespace platform {

std::optional<int> ParseIniInteger(std::string_view text) {
    int base = 10;
    bool negative = false;
    // A bare "0x" stays in the decimal branch, where parsing stops at the 'x' and the text is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Refuses a lone sign, a second one as in "+-5", and one after the prefix as in "0x-5".
    if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;

    // Parsed as a magnitude so that the most negative int reads too.
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The end check turns down trailing text such as "12abc"; the error covers missing digits and
    // overflow.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr unsigned long long kMax = std::numeric_limits<int>::max();
    if (negative) {
        // The limit is 2147483648 here, one more than for positive numbers; negating as long long
        // keeps that value from overflowing.
        if (magnitude > kMax + 1) return std::nullopt;
        return static_cast<int>(-static_cast<long long>(magnitude));
    }
    if (magnitude > kMax) return std::nullopt;
    return static_cast<int>(magnitude);
}

ProfileFile& TIniFile::Profile() {
    if (!profile_) profile_ = ProfileFile::Load(fileName_, origin_);
    return *profile_;
}

ProfileFile& TIniFile::ProfileForWriting() {
    ProfileFile& profile = Profile();
    if (!checked_) {
        profile.CheckWritable();
        // Set only once the check has returned, so a check that throws is repeated at the next
        // write.
        checked_ = true;
    }
    return profile;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) {
    return Profile().GetString(section, ident, def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) {
    // A missing key and an empty value both fall to def through the parse.
    return ParseIniInteger(ReadString(section, ident, "")).value_or(def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) {
    return Profile().HasKey(section, ident);
}

void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    ProfileForWriting().SetString(section, ident, value);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::UpdateFile() {
    // With nothing read or written there is no profile, and the file is left alone.
    if (profile_) profile_->Save();
}

}  // namespace platform
