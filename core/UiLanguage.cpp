/*
 * Turns the locale's environment values into one language tag. LocaleVariables holds a copy of the
 * values, UiLanguage settles the locale and the list of names to try, and TranslationFor reduces
 * each name to a tag or to nothing. An empty result means only that the next name is tried; the
 * fallback language comes in once the list is used up.
 */
#include "UiLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

// Names longer than this are no language names; they are not parsed.
constexpr std::size_t kLongestName = 64;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The parameter is unsigned because tolower is undefined for negative values other than EOF,
    // which bytes above 127 can be where char is signed.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsCLocale(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

// Empty pieces are kept and an empty list gives one empty piece, so front() on the result is
// valid. The pieces are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view list, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t end = list.find(separator);
        parts.push_back(list.substr(0, end));
        if (end == std::string_view::npos) return parts;
        list.remove_prefix(end + 1);
    }
}

}  // namespace

LocaleVariables LocaleVariables::FromProcess() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

std::string TranslationFor(std::string_view name) {
    if (name.size() > kLongestName) return {};
    // language[_territory][.codeset][@modifier]; BCP 47's '-' is taken too.
    name = name.substr(0, name.find_first_of(".@"));
    std::vector<std::string_view> parts;
    for (std::string_view part : Split(name, '_'))
        for (std::string_view piece : Split(part, '-')) parts.push_back(piece);
    // Only the first two pieces count: "zh-Hant-CN" is judged by "hant", and its "CN" is ignored.
    const std::string language = Lower(parts.front());
    const std::string rest = parts.size() > 1 ? Lower(parts[1]) : std::string();
    if (language == "ja") return std::string(kSourceLanguage);
    // Portuguese of every country reads the Brazilian translation more easily than English.
    if (language == "pt") return "pt_BR";
    if (language == "zh") {
        // Plain "zh" is written in Simplified characters where no script or
        // territory says otherwise; Taiwan, Hong Kong and Macao write Traditional.
        const bool traditional = rest == "tw" || rest == "hk" || rest == "mo" || rest == "hant";
        // Traditional Chinese yields nothing rather than the Simplified texts, so "zh_TW:de" goes
        // on to German.
        return traditional ? std::string() : "zh_CN";
    }
    for (std::string_view tag : kTranslatedLanguages)
        if (tag == language) return language;
    return {};
}

std::string UiLanguage(const LocaleVariables& variables) {
    const std::string& locale = !variables.lcAll.empty()        ? variables.lcAll
                                : !variables.lcMessages.empty() ? variables.lcMessages
                                                                : variables.lang;
    if (IsCLocale(locale)) return std::string(kSourceLanguage);
    const std::vector<std::string_view> wanted =
        variables.language.empty() ? std::vector<std::string_view>{locale} : Split(variables.language, ':');
    for (std::string_view name : wanted) {
        if (IsCLocale(name)) continue;
        std::string tag = TranslationFor(name);
        if (!tag.empty()) return tag;
    }
    return std::string(kFallbackLanguage);
}
