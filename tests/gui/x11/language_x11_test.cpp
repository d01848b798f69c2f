// The clock's menu in the session's language on a real X server with a
// window manager: the captions it shows, and a translation's access key
// choosing its item as a person would press it.
#include "desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kOnClockX = 150, kOnClockY = 130;

struct MenuLanguage {
    const char* name;
    const char* lang;
    // The menu as the program shows it ("-" a separator, "*" checked).
    const char* menu;
    // Keys that choose the bottom place once the menu is open.
    std::vector<std::string> keysForBottom;
};

const MenuLanguage kMenuLanguages[] = {
    {"Japanese", "C.UTF-8", "About|設定|-|最前面|通常*|最後面|-|移動許可*|-|終了", {"Up", "Up", "Up", "Return"}},
    {"German", "de_DE.UTF-8",
     "&Über|&Einstellungen…|-|Immer im &Vordergrund|&Normal*|Immer im &Hintergrund|-|Ver&schieben erlauben*|-|&Beenden",
     {"h"}},
    {"SimplifiedChinese", "zh_CN.UTF-8",
     "关于(&A)|设置(&S)…|-|总在最上层(&T)|正常(&N)*|总在最下层(&B)|-|允许移动(&M)*|-|退出(&Q)", {"b"}},
};

class MenuLanguageOnX11 : public ::testing::TestWithParam<MenuLanguage> {
protected:
    void SetUp() override {
        // The clock inherits the test's environment, as it would the session's.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(name);
        if (const char* lang = std::getenv("LANG")) savedLang_ = lang;
        setenv("LANG", GetParam().lang, 1);
    }
    void TearDown() override {
        if (savedLang_) setenv("LANG", savedLang_->c_str(), 1);
        else unsetenv("LANG");
    }
    XProbe x;
    std::optional<std::string> savedLang_;
};

TEST_P(MenuLanguageOnX11, MenuSpeaksTheSessionsLanguageAndItsAccessKeysWork) {
    const MenuLanguage& row = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP",
                       IniText({{"FORM_LEFT", "100"}, {"FORM_TOP", "80"}, {"PLACE", "0"}, {"MOVE", "1"}}));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const std::string shot = std::string("menu-") + row.name + "-" + WindowManager();
    const xcb_window_t menu = OpenMenuAt(x, kOnClockX, kOnClockY);
    ASSERT_NE(menu, 0u) << "a right click on the clock opened no menu (" << SaveScreenshot(shot) << ")";
    ASSERT_TRUE(WaitUntil([&] { return !clock.MenusShown().empty(); }, 2s)) << "a menu opened, but not the clock's";
    EXPECT_EQ(clock.MenusShown().back(), row.menu) << "under LANG=" << row.lang << " (" << SaveScreenshot(shot) << ")";
    person::Keys(row.keysForBottom);
    EXPECT_TRUE(WaitUntil([&] { return IniValue(clock.Ini(), "PLACE") == "2"; }, 4s))
        << "the keys chose no bottom place; velmorin.INI:\n" << clock.Ini() << " (" << SaveScreenshot(shot) << ")";
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuLanguageOnX11, ::testing::ValuesIn(kMenuLanguages),
                         [](const ::testing::TestParamInfo<MenuLanguage>& info) { return info.param.name; });

}  // namespace
