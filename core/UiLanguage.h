// Which language the clock speaks, from the locale's environment values as
// gettext reads them. Japanese is the program's own (its source texts);
// another language is shown where a translation of it ships, and English
// stands in for every language without one.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The environment values that choose the language; unset and empty are alike.
struct LocaleVariables {
    std::string language;    // LANGUAGE: a list of languages, ':' between them
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lang;        // LANG

    static LocaleVariables FromProcess();
};

// The source texts' language.
inline constexpr std::string_view kSourceLanguage = "ja";
// The translations the program carries, by the names of their files.
inline constexpr std::array<std::string_view, 6> kTranslatedLanguages{"en", "de", "fr", "es", "pt_BR", "zh_CN"};
inline constexpr std::string_view kFallbackLanguage = "en";

// kSourceLanguage, one of kTranslatedLanguages, or kFallbackLanguage. The
// first of LC_ALL, LC_MESSAGES and LANG that is set is the locale; a C or
// POSIX locale (or none) shows the source texts, and LANGUAGE is not looked
// at then, as gettext does. Otherwise LANGUAGE's entries, or the locale when
// it is unset, are tried in order: the first that is Japanese or has a
// translation wins.
std::string UiLanguage(const LocaleVariables& variables);

// The translation for one language name ("de_AT.UTF-8@euro", "zh-Hans",
// "pt"), kSourceLanguage for Japanese, or empty when there is none.
std::string TranslationFor(std::string_view name);
