// The clock's place is the user's: a stored place comes back exactly however
// often the clock starts, whatever place the window manager would give it
// (a tiling one, a frame's offset), and only the user's own drag changes it.
#include "desktop.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Starts the clock from an ini that names its place and compares two things with it: where the X
// server says the window stands, and what the ini holds afterwards. One test restarts the clock
// untouched, the other drags it first and expects the next start at the new place. Each run is
// closed and has exited before the next one starts. Later runs are built from the first
// ClockProcess, which therefore has to outlive them.
constexpr int kClockLeft = 100, kClockTop = 80;  // DEFAULT.BMP, 200 x 200
// 50 pixels right of and below the corner at 100, 80, so inside the 200 x 200 picture; a press
// here lands on the clock only while it stands at its starting place.
constexpr int kOnClockX = 150, kOnClockY = 130;

std::string StoredPlace(const ClockProcess& clock) {
    // A missing key reads as "?", which matches no expected place and shows up in the failure
    // message.
    return IniValue(clock.Ini(), "FORM_LEFT").value_or("?") + ", " + IniValue(clock.Ini(), "FORM_TOP").value_or("?");
}

class StoredPlaceOnX11 : public ::testing::Test {
protected:
    XProbe x;
};

TEST_F(StoredPlaceOnX11, ComesBackExactlyAtThePicturesSizeOverThreeRestarts) {
    const ScreenRect expected{kClockLeft, kClockTop, 200, 200};
    ClockProcess first(x, DialsFolder() / "DEFAULT.BMP",
                       IniText({{"FORM_LEFT", std::to_string(kClockLeft)}, {"FORM_TOP", std::to_string(kClockTop)}}));
    for (int start = 1; start <= 3; ++start) {
        std::optional<ClockProcess> again;
        if (start > 1) again.emplace(x, first, std::vector<std::string>{});
        ClockProcess& clock = start == 1 ? first : *again;
        ASSERT_EQ(clock.WaitForWindow(), "") << "start " << start;
        // The result is dropped on purpose: after a timeout the comparison below fails and names
        // the actual geometry.
        WaitUntil([&] { return clock.Geometry() == expected; });
        // The window manager's moves come with the map, and the clock answers them.
        ASSERT_TRUE(CaughtUp(x, clock.Window()));
        EXPECT_EQ(clock.Geometry(), expected) << "at start " << start << " the clock stands at "
                                              << ToString(clock.Geometry()) << " on " << WindowManager();
        const std::set<std::string> state = x.NetWmState(clock.Window());
        EXPECT_TRUE(state.count("_NET_WM_STATE_SKIP_TASKBAR")) << "the clock shows up in the taskbar";
        const std::vector<std::uint32_t> desktop = x.Cardinals(clock.Window(), "_NET_WM_DESKTOP");
        // 0xFFFFFFFF is the EWMH value for all desktops; window managers differ in which of the
        // two signs they set, so either one is enough.
        EXPECT_TRUE(state.count("_NET_WM_STATE_STICKY") || desktop == std::vector<std::uint32_t>{0xFFFFFFFF})
            << WindowManager() << " keeps the clock on one workspace only";
        x.RequestClose(clock.Window());
        ASSERT_TRUE(clock.WaitForExit(8s)) << "the clock did not end when the window manager closed it";
        EXPECT_EQ(StoredPlace(clock), std::to_string(kClockLeft) + ", " + std::to_string(kClockTop))
            << "after start " << start << " the file holds another place than the one the clock stood at";
    }
}

TEST_F(StoredPlaceOnX11, DragMovesTheClockAndTheNextStartStandsThere) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP",
                       IniText({{"FORM_LEFT", std::to_string(kClockLeft)},
                                {"FORM_TOP", std::to_string(kClockTop)},
                                {"MOVE", "1"}}));
    ASSERT_EQ(clock.WaitForWindow(), "");
    // The drag uses fixed screen coordinates, so the clock must stand at its starting place before
    // the button goes down.
    WaitUntil([&] { return clock.Geometry().x == kClockLeft && clock.Geometry().y == kClockTop; });
    person::Drag(x, clock.Window(), kOnClockX, kOnClockY, kOnClockX + 200, kOnClockY + 100);
    // The pointer goes from 150, 130 to 350, 230, so the corner must go from 100, 80 to 300, 180.
    const ScreenRect moved{kClockLeft + 200, kClockTop + 100, 200, 200};
    ASSERT_TRUE(WaitUntil([&] { return clock.Geometry() == moved; }))
        << "the drag left the clock at " << ToString(clock.Geometry());
    const std::string expected = std::to_string(moved.x) + ", " + std::to_string(moved.y);
    // Checked while the clock still runs: the drag itself has to store the place, not the exit.
    EXPECT_TRUE(WaitUntil([&] { return StoredPlace(clock) == expected; }))
        << "the file holds " << StoredPlace(clock) << " after the drag";
    x.RequestClose(clock.Window());
    ASSERT_TRUE(clock.WaitForExit(8s));

    ClockProcess again(x, clock, {});
    ASSERT_EQ(again.WaitForWindow(), "");
    WaitUntil([&] { return again.Geometry() == moved; });
    ASSERT_TRUE(CaughtUp(x, again.Window()));
    EXPECT_EQ(again.Geometry(), moved) << "started again, the clock stands at " << ToString(again.Geometry());
    const xcb_window_t menu = OpenMenuAt(x, moved.x + 40, moved.y + 40);
    ASSERT_NE(menu, 0u) << "a right click on the clock opened no menu";
    const ScreenRect at = x.Geometry(menu).value_or(ScreenRect{});
    EXPECT_TRUE(at.x == moved.x + 40 && at.y == moved.y + 40)
        << "the menu opened at " << ToString(at) << ", not at the pointer";
    person::Keys({"Escape"});
}

}  // namespace
