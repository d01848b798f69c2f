// What a person does with the pointer over the clock, and the question a
// failed start asks, on a real X server with a window manager: the start-up
// question, and the settings its No opens, stand above the clock in every
// stacking place, the date tip shows on hover whether or not the clock is
// active, and a click that is over at once leaves the clock where it stands.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr int kClockLeft = 100, kClockTop = 80;  // DEFAULT.BMP, 200 x 200
constexpr int kOnClockX = 150, kOnClockY = 130;
constexpr int kAwayX = 700, kAwayY = 600;

std::string ClockIni(int place, bool canMove, const std::string& picture = "DEFAULT.BMP") {
    return IniText({{"FILENAME", picture},
                    {"FORM_LEFT", std::to_string(kClockLeft)},
                    {"FORM_TOP", std::to_string(kClockTop)},
                    {"PLACE", std::to_string(place)},
                    {"MOVE", canMove ? "1" : "0"}});
}

class PointerOnX11 : public ::testing::Test {
protected:
    XProbe x;

    // The tooltip windows on the screen now.
    std::vector<xcb_window_t> TipsShown() {
        std::vector<xcb_window_t> tips;
        const xcb_atom_t tooltip = x.Atom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        for (xcb_window_t w : x.OverrideRedirectWindows()) {
            const auto types = x.Cardinals(w, "_NET_WM_WINDOW_TYPE");
            if (std::find(types.begin(), types.end(), tooltip) != types.end()) tips.push_back(w);
        }
        return tips;
    }
};

// ---- The start-up question ---------------------------------------------------

struct QuestionCase {
    const char* name;
    int place;
};
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class LoadFailureQuestionOnX11 : public PointerOnX11, public ::testing::WithParamInterface<QuestionCase> {
protected:
    // A viewable window of the clock's process other than the clock and those given.
    xcb_window_t WaitForAnotherWindow(const ClockProcess& clock, const std::vector<xcb_window_t>& known) {
        xcb_window_t found = 0;
        WaitUntil(
            [&] {
                for (xcb_window_t w : x.ClientsOfPid(clock.Pid()))
                    if (w != clock.Window() && std::find(known.begin(), known.end(), w) == known.end() &&
                        x.IsViewable(w))
                        found = w;
                return found != 0;
            },
            8s);
        return found;
    }
    // The person types once the box has the keyboard: the window manager
    // of a busy machine gives it the focus a while after it shows.
    void WaitForTheKeyboard(xcb_window_t box) {
        WaitUntil([&] { return x.InputFocus() == box; }, 8s);
    }
    bool Above(xcb_window_t window, const ClockProcess& clock) {
        const auto order = x.StackingBottomToTop();
        const auto o = std::find(order.begin(), order.end(), window),
                   w = std::find(order.begin(), order.end(), clock.Window());
        return o != order.end() && w != order.end() && o > w;
    }
};

TEST_P(LoadFailureQuestionOnX11, StandsAboveTheClockWhereThePersonCanAnswerIt) {
    const QuestionCase& c = GetParam();
    // The dial is missing: the clock shows without a picture and asks.
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(c.place, true, "missing.bmp"));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const xcb_window_t question = WaitForAnotherWindow(clock, {});
    ASSERT_NE(question, 0u) << "no question came after the picture failed to load";
    // Both windows are up: the window manager has stacked them by now, or soon.
    WaitUntil([&] { return Above(question, clock); }, 2s);
    EXPECT_TRUE(Above(question, clock)) << "the question stands under the clock, where the person cannot see it ("
                                        << SaveScreenshot(std::string("question-") + c.name) << ")";
    WaitForTheKeyboard(question);
    person::Keys({"Return"});  // Yes, the default: the start is aborted
    EXPECT_TRUE(clock.WaitForExit(8s)) << "answering the question did not end the clock";
}

TEST_P(LoadFailureQuestionOnX11, NoOpensTheSettingsAboveTheClock) {
    const QuestionCase& c = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(c.place, true, "missing.bmp"));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const xcb_window_t question = WaitForAnotherWindow(clock, {});
    ASSERT_NE(question, 0u) << "no question came after the picture failed to load";
    WaitForTheKeyboard(question);
    person::Keys({"Tab", "space"});  // from Yes, the default, to No
    const xcb_window_t settings = WaitForAnotherWindow(clock, {question});
    ASSERT_NE(settings, 0u) << "No did not open the settings";
    WaitUntil([&] { return Above(settings, clock); }, 2s);
    EXPECT_TRUE(Above(settings, clock)) << "the settings stand under the clock, where the person cannot see them ("
                                        << SaveScreenshot(std::string("settings-") + c.name) << ")";
    EXPECT_EQ(x.Cardinals(settings, "WM_TRANSIENT_FOR"), std::vector<uint32_t>{clock.Window()})
        << "the settings are not the clock's, so the window manager may stack the clock over them";
    if (x.NetWmState(clock.Window()).count("_NET_WM_STATE_ABOVE")) {
        EXPECT_TRUE(x.NetWmState(settings).count("_NET_WM_STATE_ABOVE"))
            << "the settings are not on top with the clock: a click on the clock covers them";
    }
    WaitForTheKeyboard(settings);
    person::Keys({"Escape"});  // cancelled: the clock goes on without its picture

    // The clock was shown after the question, already mapped: its states
    // must still be those of its place, on every workspace.
    ASSERT_TRUE(WaitUntil([&] { return !x.IsViewable(settings); }, 8s));
    const char* wanted = c.place == 1 ? "_NET_WM_STATE_ABOVE" : c.place == 2 ? "_NET_WM_STATE_BELOW" : nullptr;
    if (wanted && WindowManager() != "i3") {  // i3 has no such layers
        EXPECT_TRUE(WaitUntil([&] { return x.NetWmState(clock.Window()).count(wanted) > 0; }, 8s))
            << "after the question the clock is no longer " << (c.place == 1 ? "on top" : "at the bottom");
        // The state must be the window manager's too, not only a property:
        // a click on the other window raises it, one on the clock raises the clock.
        const xcb_window_t other =
            x.CreateOrdinaryWindow({kClockLeft + 50, kClockTop + 50, 200, 200}, 0xC03030, "another window");
        ASSERT_TRUE(WaitUntil([&] { return x.IsViewable(other); }, 8s));
        const auto clickOther = [] { person::Click(kClockLeft + 200, kClockTop + 200); };  // beside the dial
        const auto clickDial = [] { person::Click(kClockLeft + 30, kClockTop + 100); };    // clear of the other
        // Last, the click that would raise the window that must stay under.
        if (c.place == 1) {
            clickDial();
            clickOther();
        } else {
            clickOther();
            clickDial();
        }
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        EXPECT_EQ(Above(other, clock), c.place == 1 ? false : true)
            << "after the question the clock is " << (c.place == 1 ? "under" : "over")
            << " a window that was clicked (" << SaveScreenshot(std::string("after-question-") + c.name) << ")";
        x.DestroyWindow(other);
    }
    // openbox keeps a window on every workspace through _NET_WM_DESKTOP, the others through the sticky state.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return WindowManager() == "openbox"
                       ? x.Cardinals(clock.Window(), "_NET_WM_DESKTOP") == std::vector<uint32_t>{0xFFFFFFFF}
                       : x.NetWmState(clock.Window()).count("_NET_WM_STATE_STICKY") > 0;
        },
        8s))
        << "after the question the clock is on one workspace only";
}

INSTANTIATE_TEST_SUITE_P(Places, LoadFailureQuestionOnX11,
                         ::testing::Values(QuestionCase{"Normal", 0}, QuestionCase{"OnTop", 1},
                                           QuestionCase{"AtTheBottom", 2}),
                         [](const ::testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

// ---- The date tip -------------------------------------------------------------

struct TipCase {
    const char* name;
    bool activateFirst;  // the clock clicked (and so made active) before the hover
};
void PrintTo(const TipCase& c, std::ostream* out) { *out << c.name; }

class DateTipOnX11 : public PointerOnX11, public ::testing::WithParamInterface<TipCase> {};

TEST_P(DateTipOnX11, ShowsOnHoverAndGoesOnAPress) {
    const TipCase& c = GetParam();
    // Dragging off: a press on the clock is only a press.
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, false));
    ASSERT_EQ(clock.WaitForWindow(), "");
    WaitUntil([&] { return clock.Geometry().x == kClockLeft; });
    if (c.activateFirst) person::Click(kOnClockX, kOnClockY);
    person::MoveTo(kAwayX, kAwayY);
    ASSERT_TRUE(WaitUntil([&] { return TipsShown().empty(); })) << "a tip stayed up away from the clock";
    person::MoveTo(kOnClockX, kOnClockY);
    ASSERT_TRUE(CaughtUp(x, clock.Window()));  // the move onto the clock and the one at rest apart
    person::MoveTo(kOnClockX + 2, kOnClockY + 1);  // a pointer at rest after a small move
    ASSERT_TRUE(WaitUntil([&] { return !TipsShown().empty(); }, 6s))
        << "no date tip appeared while the pointer rested on the " << (c.activateFirst ? "active" : "inactive")
        << " clock";
    person::Click(kOnClockX + 2, kOnClockY + 1, 3);
    EXPECT_TRUE(WaitUntil([&] { return TipsShown().empty(); }, 2s))
        << "the tip stayed up after a press on the clock";
    person::Keys({"Escape"});  // the menu the right click opened
}

INSTANTIATE_TEST_SUITE_P(Activity, DateTipOnX11,
                         ::testing::Values(TipCase{"InactiveClock", false}, TipCase{"ActiveClock", true}),
                         [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

// ---- A click over at once ------------------------------------------------------

TEST_F(PointerOnX11, ClickWithNoTimeBetweenPressAndReleaseNeverLeavesTheClockOnThePointer) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ASSERT_TRUE(WaitUntil([&] { return clock.Geometry().x == kClockLeft && clock.Geometry().y == kClockTop; }))
        << "the clock stands at " << ToString(clock.Geometry());
    constexpr int kTries = 10;
    for (int i = 0; i < kTries; ++i) {
        person::Click(kOnClockX, kOnClockY);
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        person::MoveTo(kAwayX, kAwayY);
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        person::MoveTo(kAwayX + 5, kAwayY + 3);
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        const ScreenRect at = clock.Geometry();
        ASSERT_TRUE(at.x == kClockLeft && at.y == kClockTop)
            << "after click " << i + 1 << " of " << kTries << " the clock followed the pointer to " << ToString(at);
    }
    // Dragging still works after all those clicks.
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 120, kOnClockY + 90);
    EXPECT_TRUE(WaitUntil([&] { return clock.Geometry().x == kClockLeft + 120; }))
        << "a drag after the clicks left the clock at " << ToString(clock.Geometry());
    person::MoveTo(kAwayX, kAwayY);
    ASSERT_TRUE(CaughtUp(x, clock.Window()));
    EXPECT_EQ(clock.Geometry().x, kClockLeft + 120) << "the clock went on following the pointer after the drag";
}

}  // namespace
