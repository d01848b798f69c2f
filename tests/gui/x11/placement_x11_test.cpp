// The clock's place in the stacking order, dragging and the context menu on
// a real X server with a window manager, worked with the mouse and keyboard
// as a person would, next to another ordinary window.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The clock (DEFAULT.BMP, 200 x 200) stands at (100, 80); the test window
// overlaps its lower right part.
constexpr int kClockLeft = 100, kClockTop = 80;
// The clock covers x 100 to 299 and y 80 to 279, this window x 220 to 539 and y 160 to 419, so
// they share x 220 to 299 and y 160 to 279. The three points below rest on these numbers: (260,
// 230) lies in the shared part, (150, 130) on the clock alone and (450, 350) on the window alone.
// Moving either rectangle means checking all three again.
constexpr ScreenRect kTestWindowArea{220, 160, 320, 260};
constexpr std::uint32_t kTestWindowColour = 0x3C9A5B;
constexpr int kOnClockX = 150, kOnClockY = 130;    // on the dial, clear of the test window
constexpr int kOverlapX = 260, kOverlapY = 230;    // on the dial and on the test window
constexpr int kOnWindowX = 450, kOnWindowY = 350;  // on the test window only

// Menu items counted from the bottom: Up from no selection starts at the last.
struct MenuItem {
    const char* caption;
    // Separators do not count, because the selection steps over them.
    int upsFromBottom;
};
// Read against the menu's order from the bottom: the first Up lands on 終了, the second on 移動許可, the
// third on 最後面. An item added to or taken from the lower part of the menu shifts these counts, and
// Choose would then pick a neighbour.
constexpr MenuItem kExit{"終了", 1}, kGoTo{"移動許可", 2}, kBottom{"最後面", 3}, kNormal{"通常", 4}, kTop{"最前面", 5};

// The defaults put the clock where the point constants above expect it; a test that passes its own
// left and top must also pass its own points to Choose.
std::string ClockIni(int place, bool canMove, int left = kClockLeft, int top = kClockTop) {
    return IniText({{"FORM_LEFT", std::to_string(left)},
                    {"FORM_TOP", std::to_string(top)},
                    {"PLACE", std::to_string(place)},
                    {"MOVE", canMove ? "1" : "0"}});
}

// Shared ground for the menu, place, drag and exit tests. Choose works the menu by keyboard, while
// OpenTestWindow and ExpectClock go together: the second compares the clock with the window the
// first has opened.
class PlacementOnX11 : public ::testing::Test {
protected:
    XProbe x;
    // Stays 0 in tests that never call OpenTestWindow; TearDown then has nothing to destroy, and
    // ClockIsAbove finds no such window and answers false.
    xcb_window_t testWindow = 0;

    void TearDown() override {
        if (testWindow) x.DestroyWindow(testWindow);
    }

    // Right click on the clock at (px, py), then the item chosen with the keyboard.
    ::testing::AssertionResult Choose(ClockProcess& clock, MenuItem item, int px = kOnClockX, int py = kOnClockY) {
        // Counted before the click, because the list keeps the menus of earlier calls. In a test
        // that chooses twice, waiting for a list that is merely not empty would be satisfied by
        // the first menu.
        const std::size_t shown = clock.MenusShown().size();
        const xcb_window_t menu = OpenMenuAt(x, px, py);
        if (!menu) return ::testing::AssertionFailure() << "a right click on the clock opened no menu";
        if (!WaitUntil([&] { return clock.MenusShown().size() > shown; }, 1s))
            return ::testing::AssertionFailure() << "a menu opened, but not the clock's";
        // For 最後面 this gives Up, Up, Up, Return. The keys follow only once the clock has reported
        // its menu, so they are not sent before there is a menu to take them.
        std::vector<std::string> keys(static_cast<std::size_t>(item.upsFromBottom), "Up");
        keys.push_back("Return");
        person::Keys(keys);
        // A closed menu shows that Return was taken; a later call can then open its own menu
        // without this one in the way.
        if (!WaitUntil([&] { return !x.IsViewable(menu); }, 2s))
            return ::testing::AssertionFailure() << "the menu stayed open after choosing " << item.caption;
        // This compares pointers, not text: a copied MenuItem keeps its caption pointer, so an
        // item passed as kExit still matches. 終了 is left out because the clock is then ending and
        // need not answer any more. For the other items the wait lets the caller look at the
        // effect of the choice straight away.
        if (item.caption != kExit.caption && !CaughtUp(x, clock.Window()))
            return ::testing::AssertionFailure() << "the clock stopped answering after choosing " << item.caption;
        return ::testing::AssertionSuccess();
    }

    // A failed ASSERT leaves this method but not the test that called it, so callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    void OpenTestWindow() {
        testWindow = x.CreateOrdinaryWindow(kTestWindowArea, kTestWindowColour, "Velmorin test window");
        // Being visible is not enough: the stacking checks need the window manager to know the
        // window too, so it must also be in the client list.
        ASSERT_TRUE(WaitUntil([&] {
            const auto clients = x.ClientList();
            return std::find(clients.begin(), clients.end(), testWindow) != clients.end() && x.IsViewable(testWindow);
        })) << "the test window did not appear";
    }

    // Whether the clock is above the test window in the window manager's stacking order.
    bool ClockIsAbove(xcb_window_t clock) {
        // The list runs from bottom to top, so the later position is the higher window. If either
        // window is missing the answer is false, which is why both are checked against end()
        // before their positions are compared.
        const auto order = x.StackingBottomToTop();
        const auto c = std::find(order.begin(), order.end(), clock),
                   t = std::find(order.begin(), order.end(), testWindow);
        return c != order.end() && t != order.end() && c > t;
    }
    // What a person sees where the two overlap.
    bool OverlapShowsTestWindow() { return x.Grab({kOverlapX, kOverlapY, 1, 1}).rgb[0] == kTestWindowColour; }

    // Waits for the clock to be above (or below) the test window; a message
    // saying what a person sees when it is not.
    std::string ExpectClock(xcb_window_t clock, bool above, const std::string& after) {
        // The result is dropped on purpose: after the wait the two conditions are looked at one by
        // one, so that the message can say whether the stacking order or the screen itself was
        // wrong.
        WaitUntil([&] { return ClockIsAbove(clock) == above && OverlapShowsTestWindow() != above; }, 1500ms);
        if (ClockIsAbove(clock) != above)
            return after + " the clock is " + (above ? "below" : "still above") + " the test window";
        // The order may be right while the screen is not. With above true the shared pixel must
        // not have the test window's colour, with above false it must; equality of the two values
        // is therefore the mismatch.
        if (OverlapShowsTestWindow() == above)
            return after + " the screen shows the " + (above ? "test window" : "clock") + " where the two overlap (" +
                   SaveScreenshot("stacking") + ")";
        // An empty string means success. Callers compare it with "", so on failure the test prints
        // the sentence built here.
        return {};
    }
};

// ---- The menu ------------------------------------------------------------------

struct MenuCase {
    const char* name;
    int place;
    bool canMove;
    const char* items;  // captions in order; "*" checked, "!" greyed out
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

// The fixture already is a ::testing::Test, so the parameter comes in through WithParamInterface
// rather than TestWithParam, which would bring in a second Test base.
class MenuOnX11 : public PlacementOnX11, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuOnX11, RightClickOpensTheMenuAtThePointerWithItsItems) {
    const MenuCase& c = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(c.place, c.canMove));
    ASSERT_EQ(clock.WaitForWindow(), "");

    const xcb_window_t menu = OpenMenuAt(x, kOnClockX, kOnClockY);
    ASSERT_NE(menu, 0u) << "a right click on the clock opened no menu";
    // A geometry that cannot be read becomes a default rectangle, so the test goes on to the
    // comparisons below instead of reading an empty optional.
    const ScreenRect at = x.Geometry(menu).value_or(ScreenRect{});
    EXPECT_EQ(at.x, kOnClockX) << "the menu opened at " << ToString(at) << ", not at the pointer";
    EXPECT_EQ(at.y, kOnClockY) << "the menu opened at " << ToString(at) << ", not at the pointer";
    ASSERT_TRUE(WaitUntil([&] { return !clock.MenusShown().empty(); }, 1s))
        << "the menu that opened is not the clock's";
    // The whole menu is compared as one string, so order, separators, check marks and greyed items
    // are all covered at once.
    EXPECT_EQ(clock.MenusShown().back(), c.items) << "the menu reads differently";
    person::Keys({"Escape"});
    EXPECT_TRUE(WaitUntil([&] { return !x.IsViewable(menu); }, 1s)) << "Escape did not close the menu";
}

// PLACE 0 is normal, 1 on top and 2 at the bottom; 7 stands for a value outside that range and
// must read like 0. Only the on-top case expects "!" on About and 設定, and only the bottom case has
// 移動許可 without its "*".
INSTANTIATE_TEST_SUITE_P(
    Places, MenuOnX11,
    ::testing::Values(
        MenuCase{"Normal", 0, true, "About|設定|-|最前面|通常*|最後面|-|移動許可*|-|終了"},
        MenuCase{"OnTopGreysOutAboutAndSettings", 1, true, "About!|設定!|-|最前面*|通常|最後面|-|移動許可*|-|終了"},
        MenuCase{"AtTheBottomWithoutDragging", 2, false, "About|設定|-|最前面|通常|最後面*|-|移動許可|-|終了"},
        MenuCase{"UnknownPlaceShowsNormal", 7, true, "About|設定|-|最前面|通常*|最後面|-|移動許可*|-|終了"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// ---- The places ----------------------------------------------------------------

enum class Stacking { OnTop, Normal, AtBottom };

// The start place and the choice together make a transition, so a case can check that the state of
// the old place is gone as well as that the new one has arrived.
struct PlaceCase {
    const char* name;
    int startPlace;
    const MenuItem* choice;  // null: the place read from the INI file
    Stacking expected;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class PlaceOnX11 : public PlacementOnX11, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceOnX11, StateAndStackingFollowThePlace) {
    const PlaceCase& c = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(c.startPlace, true));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const std::string after = c.choice ? std::string("after choosing ") + c.choice->caption
                                       : "with PLACE=" + std::to_string(c.startPlace) + " in velmorin.INI";
    if (c.choice) {
        // Watching has to begin before the choice: a window hidden and shown again while the place
        // changes looks the same afterwards, and only a record kept meanwhile can tell.
        x.Watch(clock.Window());
        ASSERT_TRUE(Choose(clock, *c.choice));
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        EXPECT_FALSE(x.WasUnmapped(clock.Window()))
            << after << " the clock vanished for a moment (its window was hidden or made anew)";
    }

    // A normal clock makes both values false, so it must carry neither window manager state.
    const bool above = c.expected == Stacking::OnTop, below = c.expected == Stacking::AtBottom;
    auto has = [&](const char* state) { return x.NetWmState(clock.Window()).count(state) > 0; };
    // The window manager updates the states in its own time. Waiting for both together avoids
    // judging halfway through a change from on top to bottom, when the old state may still be set;
    // the two checks that follow then name the one that is wrong.
    WaitUntil([&] { return has("_NET_WM_STATE_ABOVE") == above && has("_NET_WM_STATE_BELOW") == below; }, 2s);
    EXPECT_EQ(has("_NET_WM_STATE_ABOVE"), above)
        << after << " the window manager " << (above ? "does not keep" : "still keeps") << " the clock on top";
    EXPECT_EQ(has("_NET_WM_STATE_BELOW"), below)
        << after << " the window manager " << (below ? "does not keep" : "still keeps") << " the clock at the bottom";

    ASSERT_NO_FATAL_FAILURE(OpenTestWindow());
    // This click puts the test window above a normal clock but not above one kept on top, hence
    // the expectation "above". The click on the clock below raises a normal clock but not a bottom
    // one, hence "!below". A normal clock is thus seen once underneath and once in front.
    person::Click(kOnWindowX, kOnWindowY);  // the person brings the other window to the front
    EXPECT_EQ(ExpectClock(clock.Window(), above, after + " and clicking the test window,"), "");
    person::Click(kOnClockX, kOnClockY);  // and then the clock
    EXPECT_EQ(ExpectClock(clock.Window(), !below, after + " and clicking the clock,"), "");
    // Dragging is allowed in these cases, so a press and release without movement must not be
    // taken for a drag.
    EXPECT_EQ(clock.Geometry().x, kClockLeft) << "a click moved the clock";
}

// BottomFromOnTopDropsOnTop and OnTopFromBottomDropsBottom go straight between the extremes, where
// one state must be removed and the other set. The cases with nullptr skip the menu and test the
// place as read at start. The pointers refer to constants with static lifetime, so they stay valid
// until the cases run.
INSTANTIATE_TEST_SUITE_P(Places, PlaceOnX11,
                         ::testing::Values(PlaceCase{"OnTopFromNormal", 0, &kTop, Stacking::OnTop},
                                           PlaceCase{"NormalFromBottom", 2, &kNormal, Stacking::Normal},
                                           PlaceCase{"BottomFromNormal", 0, &kBottom, Stacking::AtBottom},
                                           PlaceCase{"BottomFromOnTopDropsOnTop", 1, &kBottom, Stacking::AtBottom},
                                           PlaceCase{"OnTopFromBottomDropsBottom", 2, &kTop, Stacking::OnTop},
                                           PlaceCase{"OnTopAtStart", 1, nullptr, Stacking::OnTop},
                                           PlaceCase{"BottomAtStart", 2, nullptr, Stacking::AtBottom},
                                           PlaceCase{"UnknownPlaceActsAsNormal", 7, nullptr, Stacking::Normal}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(PlacementOnX11, AtTheBottomClickingAndDraggingTheClockLeaveItBelow) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(2, true));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ASSERT_NO_FATAL_FAILURE(OpenTestWindow());
    EXPECT_EQ(ExpectClock(clock.Window(), false, "with 最後面 and the test window opened,"), "");

    person::Click(kOnClockX, kOnClockY);
    EXPECT_EQ(ExpectClock(clock.Window(), false, "with 最後面, after clicking the clock"), "");

    // Moved by (30, 20) the clock covers x 130 to 329 and y 100 to 299, which still contains (260,
    // 230), so ExpectClock can go on using the same overlap point.
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 30, kOnClockY + 20);
    WaitUntil([&] { return clock.Geometry().x == kClockLeft + 30; }, 1s);
    EXPECT_EQ(clock.Geometry(), (ScreenRect{kClockLeft + 30, kClockTop + 20, 200, 200}))
        << "the drag did not move the clock";
    EXPECT_EQ(ExpectClock(clock.Window(), false, "with 最後面, after dragging the clock"), "");
    EXPECT_TRUE(x.NetWmState(clock.Window()).count("_NET_WM_STATE_BELOW"))
        << "after dragging, the clock is no longer kept at the bottom";

    // Hidden and shown again: minimised, then brought back by activating it.
    person::Minimise(clock.Window());
    // The clock must really have gone from the screen first; otherwise the wait after the
    // activation would succeed at once and nothing would have been shown again.
    ASSERT_TRUE(WaitUntil([&] { return !x.IsViewable(clock.Window()); }, 2s)) << "the clock could not be minimised";
    person::Activate(clock.Window());
    ASSERT_TRUE(WaitUntil([&] { return x.IsViewable(clock.Window()); }, 2s)) << "the clock did not come back";
    EXPECT_TRUE(x.NetWmState(clock.Window()).count("_NET_WM_STATE_BELOW"))
        << "after being minimised and shown again, the clock is no longer kept at the bottom";
    // Activating a window normally brings it forward, so this checks that the bottom place holds
    // even then, on the screen as well as in the window's state.
    EXPECT_EQ(ExpectClock(clock.Window(), false, "with 最後面, after being minimised and shown again,"), "");
}

// ---- Dragging ------------------------------------------------------------------

struct DragCase {
    const char* name;
    bool canMove;
};
void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class DragOnX11 : public PlacementOnX11, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragOnX11, LeftDragMovesTheClockOnlyWhenAllowedAndRightClickStillOpensTheMenu) {
    const DragCase& c = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, c.canMove));
    ASSERT_EQ(clock.WaitForWindow(), "");
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 50, kOnClockY + 40);
    // Allowed, the clock should end at (150, 120); forbidden, it should still be at (100, 80). The
    // size is compared too, so a drag that resized the window would fail.
    const ScreenRect expected{kClockLeft + (c.canMove ? 50 : 0), kClockTop + (c.canMove ? 40 : 0), 200, 200};
    if (c.canMove) {
        WaitUntil([&] { return clock.Geometry() == expected; }, 1s);
    } else {
        // A clock that must not move gives no change to wait for. Letting it catch up with its
        // events first makes an unchanged position mean that the drag was ignored, not that it was
        // still waiting to be handled.
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
    }
    EXPECT_EQ(clock.Geometry(), expected) << "with 移動許可 " << (c.canMove ? "checked" : "unchecked")
                                          << ", a left drag by 50, 40 left the clock at " << ToString(clock.Geometry());

    // The point goes with the clock and stays 50 pixels inside it: (200, 170) after the allowed
    // drag, (150, 130) after the forbidden one.
    const int px = expected.x + 50, py = expected.y + 50;
    const xcb_window_t menu = OpenMenuAt(x, px, py);
    ASSERT_NE(menu, 0u) << "after the drag a right click on the clock opened no menu";
    EXPECT_EQ(x.Geometry(menu).value_or(ScreenRect{}).x, px) << "the menu did not open at the pointer";
    person::Keys({"Escape"});
    EXPECT_EQ(clock.Geometry(), expected) << "the right click moved the clock";
}

INSTANTIATE_TEST_SUITE_P(MoveSetting, DragOnX11,
                         ::testing::Values(DragCase{"Allowed", true}, DragCase{"Forbidden", false}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

TEST_F(PlacementOnX11, ChoosingMoveAllowedTurnsDraggingOffAndOnAgain) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true));
    ASSERT_EQ(clock.WaitForWindow(), "");

    // The file starts with MOVE=1, so this first choice unchecks the item and the second one below
    // checks it again.
    ASSERT_TRUE(Choose(clock, kGoTo));
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 40, kOnClockY + 30);
    ASSERT_TRUE(CaughtUp(x, clock.Window()));
    EXPECT_EQ(clock.Geometry().x, kClockLeft) << "after unchecking 移動許可 a left drag still moves the clock";

    ASSERT_TRUE(Choose(clock, kGoTo));
    // The caption was recorded when the second menu opened, before its item was chosen. It
    // therefore shows 移動許可 without "*", although dragging is allowed again by now.
    EXPECT_EQ(clock.MenusShown().back(), "About|設定|-|最前面|通常*|最後面|-|移動許可|-|終了")
        << "the menu did not show 移動許可 unchecked";
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 40, kOnClockY + 30);
    WaitUntil([&] { return clock.Geometry().x == kClockLeft + 40; }, 1s);
    EXPECT_EQ(clock.Geometry().x, kClockLeft + 40)
        << "after checking 移動許可 again a left drag does not move the clock";
}

// ---- Exit ------------------------------------------------------------------------

TEST_F(PlacementOnX11, ExitEndsTheProgramAndKeepsPlaceDragPermissionAndPosition) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true));
    ASSERT_EQ(clock.WaitForWindow(), "");
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 60, kOnClockY + 40);
    ASSERT_TRUE(WaitUntil([&] { return clock.Geometry().x == kClockLeft + 60; }, 1s))
        << "the drag did not move the clock to " << kClockLeft + 60 << ", " << kClockTop + 40 << " but to "
        << ToString(clock.Geometry());
    // Kept now because the window is gone once the clock has ended; the saved position is compared
    // with this one.
    const ScreenRect dragged = clock.Geometry();
    // Each menu opened apart from the last: see OpenMenuAt.
    const int px = kOnClockX + 60, py = kOnClockY + 40;
    // The clock now stands at (160, 120), and the point has moved with it to (210, 170). The three
    // choices leave PLACE at 2, turn MOVE from 1 to 0 and end the program, so the file must show
    // two menu changes and the drag together.
    ASSERT_TRUE(Choose(clock, kBottom, px, py));
    ASSERT_TRUE(Choose(clock, kGoTo, px + kNextClickApart, py));
    ASSERT_TRUE(Choose(clock, kExit, px, py + kNextClickApart));

    const std::optional<int> status = clock.WaitForExit(5s);
    ASSERT_TRUE(status) << "after choosing 終了 the clock is still running";
    EXPECT_EQ(*status, 0);
    // Visibility is asked only of a window that still exists; one that is gone already counts as
    // off the screen.
    EXPECT_FALSE(x.Exists(clock.Window()) && x.IsViewable(clock.Window())) << "the clock stays on the screen";

    const std::string ini = clock.Ini();
    // A missing key turns into a text that no expected value equals, so the check fails with a
    // readable message instead of reading an empty optional.
    EXPECT_EQ(IniValue(ini, "PLACE").value_or("(missing)"), "2") << "velmorin.INI does not keep 最後面:"
                                                                 << "\n"
                                                                 << ini;
    EXPECT_EQ(IniValue(ini, "MOVE").value_or("(missing)"), "0") << "velmorin.INI does not keep 移動許可 unchecked:"
                                                                << "\n"
                                                                << ini;
    EXPECT_EQ(IniValue(ini, "FORM_LEFT").value_or("(missing)"), std::to_string(dragged.x))
        << "velmorin.INI does not keep where the clock was dragged:\n"
        << ini;
    EXPECT_EQ(IniValue(ini, "FORM_TOP").value_or("(missing)"), std::to_string(dragged.y))
        << "velmorin.INI does not keep where the clock was dragged:\n"
        << ini;
    // The checks above tie the file to where the clock stood; this one ties that place to the
    // drag, 100 + 60 and 80 + 40.
    EXPECT_EQ(dragged, (ScreenRect{kClockLeft + 60, kClockTop + 40, 200, 200}));
}

TEST_F(PlacementOnX11, ExitRightAfterStartKeepsWhereTheClockStood) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true, 130, 90));
    ASSERT_EQ(clock.WaitForWindow(), "");
    // The clock stands at (130, 90) here, so the usual point is replaced by one 50 pixels inside
    // it. Nothing is dragged: the file must keep its position through a run in which the clock
    // never moved.
    ASSERT_TRUE(Choose(clock, kExit, 180, 140));
    ASSERT_TRUE(clock.WaitForExit(5s)) << "after choosing 終了 the clock is still running";
    const std::string ini = clock.Ini();
    EXPECT_EQ(IniValue(ini, "FORM_LEFT").value_or("(missing)"), "130") << "the clock will start elsewhere next time:\n"
                                                                       << ini;
    EXPECT_EQ(IniValue(ini, "FORM_TOP").value_or("(missing)"), "90") << "the clock will start elsewhere next time:\n"
                                                                     << ini;
}

// Stored on a monitor that is gone (FORM_LEFT 3000 on a 1280-pixel screen):
// the clock comes onto the screen whole, and the file keeps the old place
// only until the clock has really stood elsewhere.
TEST_F(PlacementOnX11, ClockStoredOffEveryMonitorComesBackWhole) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true, 3000, 5000));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const ScreenRect at = clock.Geometry();
    // Each coordinate is pulled back just far enough for the 200-pixel clock to fit: 3000 becomes
    // 1080 and 5000 becomes 824.
    EXPECT_EQ(at, (ScreenRect{1280 - 200, 1024 - 200, 200, 200})) << "the clock is not whole on the screen";
    ASSERT_TRUE(Choose(clock, kExit, at.x + 50, at.y + 100));
    ASSERT_TRUE(clock.WaitForExit(5s));
    // The clock has now stood at 1080, so that replaces the 3000 it was started with.
    EXPECT_EQ(IniValue(clock.Ini(), "FORM_LEFT").value_or("(missing)"), "1080");
}

// openbox leaves the clock where it was put; xfwm4 and metacity themselves
// keep every window they map inside the screen, and the clock must not move
// it further.
TEST_F(PlacementOnX11, ClockPartlyOffTheScreenOnPurposeStays) {
    // At -20 a strip of 20 pixels is beyond the left edge and 180 remain visible, unlike the clock
    // above that was off the screen entirely.
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true, -20, 30));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const ScreenRect at = clock.Geometry();
    if (WindowManager() == "openbox") {
        EXPECT_EQ(at, (ScreenRect{-20, 30, 200, 200}));
    } else {
        // Both outcomes pass: left at -20, or moved in by the window manager as far as 0. A
        // positive value would mean the clock had been pushed further than needed.
        EXPECT_LE(at.x, 0) << WindowManager() << " put the clock at " << ToString(at);
        EXPECT_EQ(at.y, 30) << WindowManager() << " put the clock at " << ToString(at);
    }
}

// Two RandR monitors side by side on the one X screen, as a laptop with its
// dock's monitor shows them; the right one can be taken away while the
// clock runs. The X server's own monitor comes back afterwards.
class TwoMonitors {
public:
    TwoMonitors() {
        // Each monitor is 640 pixels wide and 1024 high, the left starting at x 0 and the right at
        // x 640. The right one is attempted only if the left one was set up.
        ok_ = Run("xrandr --setmonitor velmorin-left 640/0x1024/0+0+0 screen") &&
              Run("xrandr --setmonitor velmorin-right 640/0x1024/0+640+0 none");
    }
    // This also runs after a setup that failed halfway or after RemoveRight, when a monitor to
    // delete may not be there; the results are ignored for that reason.
    ~TwoMonitors() {
        Run("xrandr --delmonitor velmorin-right");
        Run("xrandr --delmonitor velmorin-left");
    }
    bool Ok() const { return ok_; }
    bool RemoveRight() { return Run("xrandr --delmonitor velmorin-right"); }

private:
    // The commands' output is thrown away, so their exit status is what tells success from
    // failure.
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    bool ok_ = false;
};

TEST_F(PlacementOnX11, ClockOnAMonitorThatIsRemovedComesToTheOtherWhole) {
    // Declared before the clock and so destroyed after it: the monitors are put back when the
    // ClockProcess is already gone, also when an ASSERT leaves the test early.
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.Ok()) << "xrandr could not set up two monitors";
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0, true, 900, 300));
    ASSERT_EQ(clock.WaitForWindow(), "");
    EXPECT_EQ(clock.Geometry(), (ScreenRect{900, 300, 200, 200})) << "moved although its monitor is there";
    ASSERT_TRUE(monitors.RemoveRight());
    // The clock stood wholly on the right monitor, x 900 to 1099. On the left one, which ends at
    // 640, the nearest place where it fits is 640 - 200 = 440; its height on the screen, 300, does
    // not change.
    EXPECT_TRUE(WaitUntil([&] { return clock.Geometry() == ScreenRect{440, 300, 200, 200}; }, 10s))
        << "after its monitor went the clock stands at " << ToString(clock.Geometry());
}

// "Show desktop" on a clock at the bottom. xfwm4 leaves a window that is
// below and sticky on the screen; openbox and metacity hide every window but
// those of the desktop's own type, which a clock that can be dragged, raised
// and given a menu is not. The test holds each to what it does, and checks
// that the clock comes back when the desktop is no longer shown.
TEST_F(PlacementOnX11, ShowingTheDesktopKeepsABottomClockWhereTheWindowManagerAllows) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(2, true));
    ASSERT_EQ(clock.WaitForWindow(), "");
    x.RequestShowingDesktop(true);
    const bool staysOnScreen = WindowManager() == "xfwm4";
    if (staysOnScreen) {
        // Staying visible is no event to wait for, so the clock first catches up and is then
        // looked at; in the other branch the hiding itself can be awaited.
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        EXPECT_TRUE(x.IsViewable(clock.Window())) << WindowManager() << " hid the clock when showing the desktop";
    } else {
        EXPECT_TRUE(WaitUntil([&] { return !x.IsViewable(clock.Window()); }, 5s))
            << WindowManager() << " now keeps the clock when showing the desktop: update this test and the README";
    }
    x.RequestShowingDesktop(false);
    EXPECT_TRUE(WaitUntil([&] { return x.IsViewable(clock.Window()); }, 5s))
        << "the clock did not come back after showing the desktop on " << WindowManager();
}

// The window manager's close request (a session's end, wmctrl -c, a
// taskbar's close) at several moments after start: the clock must write
// where it stood, not where the window manager put the unmapped window.
struct CloseCase {
    const char* name;
    int place;
    // Chooses between a close request sent as soon as the window is there and one sent after the
    // face has been seen to change.
    bool afterATick;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosedByTheWindowManager : public PlacementOnX11, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosedByTheWindowManager, KeepsWhereTheClockStood) {
    const CloseCase& c = GetParam();
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(c.place, true, 130, 90));
    ASSERT_EQ(clock.WaitForWindow(), "");
    if (c.afterATick) {
        const ScreenRect area = clock.Geometry();
        const ScreenPixels first = x.Grab(area);
        // Any differing pixel counts as a tick. The limit of 5 seconds leaves several chances for
        // a hand that moves once a second.
        ASSERT_TRUE(WaitUntil([&] { return x.Grab(area).rgb != first.rgb; }, 5s)) << "the second hand never moved";
    }
    x.RequestClose(clock.Window());
    ASSERT_TRUE(clock.WaitForExit(10s)) << "the window manager's close request did not end the clock";
    const std::string ini = clock.Ini();
    // The expected 130 and 90 differ from the 100 and 80 used elsewhere in these tests, and
    // nothing has moved the clock, so the file must still hold the values it was started with.
    EXPECT_EQ(IniValue(ini, "FORM_LEFT").value_or("(missing)"), "130") << ini;
    EXPECT_EQ(IniValue(ini, "FORM_TOP").value_or("(missing)"), "90") << ini;
    EXPECT_EQ(IniValue(ini, "PLACE").value_or("(missing)"), std::to_string(c.place)) << ini;
}

// Three places, each closed at once and after a tick, because both the place and the moment could
// affect what is written at the end.
INSTANTIATE_TEST_SUITE_P(Places, ClosedByTheWindowManager,
                         ::testing::Values(CloseCase{"NormalAtOnce", 0, false}, CloseCase{"NormalAfterATick", 0, true},
                                           CloseCase{"OnTopAtOnce", 1, false}, CloseCase{"OnTopAfterATick", 1, true},
                                           CloseCase{"BottomAtOnce", 2, false}, CloseCase{"BottomAfterATick", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
