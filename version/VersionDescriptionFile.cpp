/*
 * Turns the text description into a VersionDescription in one pass over the lines, then a few
 * closing steps. Translation lines go straight into the result, while other settings gather in a
 * local list that overrides then amend. Only after that are the two fixed versions read from the
 * list, and the list itself is moved into a single string table. The first problem found ends the
 * parse with an empty result and a message in error; on success error is left untouched.
 */
#include "VersionDescriptionFile.h"

#include <charconv>

namespace verblock {
namespace {

constexpr std::string_view kTranslationSetting = "translation";
constexpr std::string_view kFileVersionKey = "FileVersion";
constexpr std::string_view kProductVersionKey = "ProductVersion";

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// The prefix is stripped by hand because from_chars does not accept one in base 16. At most four
// digits remain, so the value cannot exceed 0xFFFF and the cast loses nothing.
std::optional<std::uint16_t> ParseHexWord(std::string_view s) {
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<Translation> ParseTranslation(std::string_view s) {
    const std::size_t space = s.find_first_of(" \t");
    if (space == std::string_view::npos) return std::nullopt;
    const auto language = ParseHexWord(Trim(s.substr(0, space)));
    // Trimming absorbs extra blanks between the words. A third word stays attached and fails:
    // "0411 03A4 1" leaves "03A4 1", which is over four characters.
    const auto codePage = ParseHexWord(Trim(s.substr(space)));
    if (!language || !codePage) return std::nullopt;
    return Translation{*language, *codePage};
}

// A repeated key keeps its first position and takes the latest value, so keys stay unique.
void Set(std::vector<StringSetting>& strings, const StringSetting& setting) {
    for (StringSetting& existing : strings) {
        if (existing.first == setting.first) {
            existing.second = setting.second;
            return;
        }
    }
    strings.push_back(setting);
}

const std::string* Find(const std::vector<StringSetting>& strings, std::string_view key) {
    for (const StringSetting& s : strings) {
        if (s.first == key) return &s.second;
    }
    return nullptr;
}

}  // namespace

std::optional<VersionDescription> ParseVersionDescription(std::string_view text,
                                                          const std::vector<StringSetting>& overrides,
                                                          std::string& error) {
    VersionDescription description;
    std::vector<StringSetting> strings;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = Trim(text.substr(0, newline));
        // Without a final newline the rest is consumed whole; npos + 1 would wrap to 0 and the
        // loop would never end.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // Counted before blank and comment lines are skipped, so messages match the file's real
        // numbering.
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' splits, so "A = b=c" gives the value "b=c".
        const std::size_t equals = line.find('=');
        const std::string_view key = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
        if (equals == std::string_view::npos || key.empty()) {
            error = "line " + std::to_string(lineNumber) + ": expected Key = Value";
            return std::nullopt;
        }
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key == kTranslationSetting) {
            const auto translation = ParseTranslation(value);
            if (!translation) {
                error = "line " + std::to_string(lineNumber) + ": expected two hex words, language and code page";
                return std::nullopt;
            }
            description.translations.push_back(*translation);
        } else {
            Set(strings, {std::string(key), std::string(value)});
        }
    }
    // Must precede the version lookup below, so that an overridden FileVersion also reaches the
    // fixed part.
    for (const StringSetting& setting : overrides) Set(strings, setting);

    if (description.translations.empty()) {
        error = "no translation line";
        return std::nullopt;
    }
    for (const auto& [key, target] : {std::pair{kFileVersionKey, &description.fixed.fileVersion},
                                      std::pair{kProductVersionKey, &description.fixed.productVersion}}) {
        const std::string* value = Find(strings, key);
        const auto version = value ? ParseFourPartVersion(*value) : std::nullopt;
        if (!version) {
            error = std::string(key) + " missing or not of the form 1.2.3.4";
            return std::nullopt;
        }
        *target = *version;
    }
    // Comes last because it empties strings; front() relies on the check for translations above.
    description.stringTables.push_back({TableKey(description.translations.front()), std::move(strings)});
    return description;
}

}  // namespace verblock
