// Which language the clock shows for the locale's environment values.
#include "UiLanguage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table: the environment the clock starts in and the language tag it must settle
// on.
struct LanguageCase {
    // Becomes the last part of the test's name, as in
    // Locales/UiLanguageTest.ShowsTheLanguageTheLocaleChooses/German. GoogleTest accepts only
    // letters, digits and underscores there, and the names must be unique within the table.
    const char* name;
    // Rows fill this by position, so a value in the wrong slot still compiles but tests another
    // variable.
    LocaleVariables variables;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    const char* shown;
};

// Needs no set-up of its own; it exists to tie LanguageCase to the TEST_P below, which runs once
// per row.
class UiLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(UiLanguageTest, ShowsTheLanguageTheLocaleChooses) {
    const LanguageCase& c = GetParam();
    EXPECT_EQ(UiLanguage(c.variables), c.shown) << c.name;
}

// A name of 100 letters that matches no translation; it must end in English like other unknown
// names. Being at namespace scope, it outlives the tests that use it.
const std::string kLong(100, 'd');

// The rows pin the order of decisions. The locale is settled first, so a C locale gives ja even
// with LANGUAGE set to de. Otherwise a LANGUAGE list replaces the locale: it:es:de skips it and
// gives es, while it:nl under de_DE gives en, not de. The region counts for Chinese, where zh_TW
// gives en, but not for Portuguese, where pt_PT gives pt_BR.
INSTANTIATE_TEST_SUITE_P(
    Locales, UiLanguageTest,
    ::testing::Values(
        // The C locale in every spelling shows the source texts, and LANGUAGE
        // is not looked at then.
        LanguageCase{"Unset", {}, "ja"}, LanguageCase{"LangC", {"", "", "", "C"}, "ja"},
        LanguageCase{"LangCUtf8", {"", "", "", "C.UTF-8"}, "ja"},
        LanguageCase{"LangCutf8Lower", {"", "", "", "C.utf8"}, "ja"},
        LanguageCase{"LangPosix", {"", "", "", "POSIX"}, "ja"},
        LanguageCase{"LanguageIgnoredUnderC", {"de", "", "", "C.UTF-8"}, "ja"},
        LanguageCase{"LanguageIgnoredWithoutLocale", {"fr", "", "", ""}, "ja"},
        LanguageCase{"LcAllCBeatsLang", {"", "C", "", "de_DE.UTF-8"}, "ja"},
        // Japanese is the source language.
        LanguageCase{"Japanese", {"", "", "", "ja_JP.UTF-8"}, "ja"},
        LanguageCase{"JapaneseEucJp", {"", "", "", "ja_JP.eucJP"}, "ja"},
        // Each translation, by its locales.
        LanguageCase{"AmericanEnglish", {"", "", "", "en_US.UTF-8"}, "en"},
        LanguageCase{"BritishEnglish", {"", "", "", "en_GB.UTF-8"}, "en"},
        LanguageCase{"German", {"", "", "", "de_DE.UTF-8"}, "de"},
        LanguageCase{"AustrianGerman", {"", "", "", "de_AT.UTF-8"}, "de"},
        LanguageCase{"GermanWithEuro", {"", "", "", "de_DE@euro"}, "de"},
        LanguageCase{"SwissFrench", {"", "", "", "fr_CH.UTF-8"}, "fr"},
        LanguageCase{"MexicanSpanish", {"", "", "", "es_MX.UTF-8"}, "es"},
        LanguageCase{"BrazilianPortuguese", {"", "", "", "pt_BR.UTF-8"}, "pt_BR"},
        LanguageCase{"EuropeanPortugueseReadsBrazilian", {"", "", "", "pt_PT.UTF-8"}, "pt_BR"},
        LanguageCase{"ChinaChinese", {"", "", "", "zh_CN.UTF-8"}, "zh_CN"},
        LanguageCase{"SingaporeChinese", {"", "", "", "zh_SG.UTF-8"}, "zh_CN"},
        LanguageCase{"SimplifiedScript", {"zh_Hans", "", "", "en_US.UTF-8"}, "zh_CN"},
        LanguageCase{"SimplifiedScriptBcp47", {"zh-Hans", "", "", "en_US.UTF-8"}, "zh_CN"},
        LanguageCase{"PlainChinese", {"zh", "", "", "en_US.UTF-8"}, "zh_CN"},
        LanguageCase{"CaseOfTheNameIgnored", {"", "", "", "DE_de.UTF-8"}, "de"},
        // A language without a translation shows English.
        LanguageCase{"Italian", {"", "", "", "it_IT.UTF-8"}, "en"},
        LanguageCase{"TaiwanChinese", {"", "", "", "zh_TW.UTF-8"}, "en"},
        LanguageCase{"HongKongChinese", {"", "", "", "zh_HK.UTF-8"}, "en"},
        LanguageCase{"TraditionalScript", {"zh_Hant", "", "", "de_DE.UTF-8"}, "en"},
        LanguageCase{"Garbage", {"", "", "", "%%%"}, "en"},
        LanguageCase{"OverlongName", {"", "", "", kLong}, "en"},
        LanguageCase{"OnlySeparators", {"::", "", "", "xx_YY"}, "en"},
        // gettext's order: LC_ALL, then LC_MESSAGES, then LANG.
        LanguageCase{"LcAllBeatsEverything", {"", "fr_FR.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8"}, "fr"},
        LanguageCase{"LcMessagesBeatsLang", {"", "", "de_DE.UTF-8", "es_ES.UTF-8"}, "de"},
        LanguageCase{"LcMessagesCBeatsLang", {"", "", "C", "es_ES.UTF-8"}, "ja"},
        // LANGUAGE's list, in order, over the locale.
        LanguageCase{"LanguageBeatsLocale", {"fr", "", "", "de_DE.UTF-8"}, "fr"},
        LanguageCase{"FirstTranslatedOfTheList", {"it:es:de", "", "", "en_US.UTF-8"}, "es"},
        LanguageCase{"JapaneseInTheList", {"ja:de", "", "", "de_DE.UTF-8"}, "ja"},
        LanguageCase{"NoneOfTheListTranslated", {"it:nl", "", "", "de_DE.UTF-8"}, "en"},
        LanguageCase{"EmptyEntriesSkipped", {":de", "", "", "fr_FR.UTF-8"}, "de"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

// Names as the translations' files have them, found from any spelling.
TEST(UiLanguageTest, EachTranslationIsFoundByItsOwnName) {
    // An entry that the lookup cannot match, or that it maps to another tag, fails here even if no
    // row above uses that language.
    for (std::string_view tag : kTranslatedLanguages) EXPECT_EQ(TranslationFor(tag), tag);
    // Checked apart from the loop, so the result holds whether or not the source language is
    // listed among the translations.
    EXPECT_EQ(TranslationFor(kSourceLanguage), kSourceLanguage);
}

}  // namespace
