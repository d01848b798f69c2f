// A clock stored on a monitor that is gone comes back where it can be seen;
// one partly off the screen on purpose stays.
#include "ScreenPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The numbers are left, top, width and height. The laptop ends at x 800 and y 600, where the
// second monitor begins and ends at x 2720, y 1080; below the laptop there is a gap.
const ScreenArea kLaptop{0, 0, 800, 600};
const ScreenArea kDockedRight{800, 0, 1920, 1080};

struct PlacementCase {
    const char* name;
    ScreenArea window;
    std::vector<ScreenArea> monitors;
    std::optional<ScreenArea> expected;  // nullopt: stays where it is
};

// GoogleTest finds this by argument type and shows the name instead of the struct's raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class MonitorPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The optional is compared whole, so a move that was not needed fails as much as a wrong target.
TEST_P(MonitorPlacement, MovesOnlyAClockThatCannotBeSeen) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceOnAMonitor(c.window, c.monitors), c.expected);
}

// At x 750, 50 of 200 pixels show and the clock stays; at 780 only 20 do, so it moves to 800 - 200
// = 600 and keeps its y. Beyond both monitors the right edge counts: 800 + 1920 - 200 = 2520. In
// the gap at y 700 the laptop is 100 pixels away and the other monitor 500, so y becomes 600 - 200
// = 400. Near the int limits, the difference of the two coordinates would already exceed an int.
INSTANTIATE_TEST_SUITE_P(
    Monitors, MonitorPlacement,
    ::testing::Values(
        PlacementCase{"OnTheScreenStays", {100, 80, 200, 200}, {kLaptop}, std::nullopt},
        PlacementCase{"PartlyOffTheLeftOnPurposeStays", {-20, 50, 200, 200}, {kLaptop}, std::nullopt},
        PlacementCase{"AQuarterOnTheScreenStays", {750, 50, 200, 200}, {kLaptop}, std::nullopt},
        PlacementCase{"ATenthOnTheScreenIsLost", {780, 50, 200, 200}, {kLaptop}, ScreenArea{600, 50, 200, 200}},
        PlacementCase{"TinyPictureNeedsOnlyItsOwnSize", {795, 10, 4, 4}, {kLaptop}, std::nullopt},
        PlacementCase{"OnAMonitorThatIsGoneComesToTheNearestWhole", {3000, 100, 200, 200}, {kLaptop},
                      ScreenArea{600, 100, 200, 200}},
        PlacementCase{"FarBelowComesUpToTheBottomEdge", {100, 5000, 200, 200}, {kLaptop}, ScreenArea{100, 400, 200, 200}},
        PlacementCase{"AboveAndLeftComesToTheCorner", {-900, -700, 200, 200}, {kLaptop}, ScreenArea{0, 0, 200, 200}},
        PlacementCase{"OnlyACornerOfAFewPixelsShowingIsLost", {790, 590, 200, 200}, {kLaptop},
                      ScreenArea{600, 400, 200, 200}},
        PlacementCase{"OnTheSecondMonitorStays", {1500, 300, 200, 200}, {kLaptop, kDockedRight}, std::nullopt},
        PlacementCase{"BeyondBothGoesToTheNearerOne", {3000, 300, 200, 200}, {kLaptop, kDockedRight},
                      ScreenArea{2520, 300, 200, 200}},
        PlacementCase{"InTheGapBetweenMonitorsOfDifferentHeights", {100, 700, 200, 200}, {kLaptop, kDockedRight},
                      ScreenArea{100, 400, 200, 200}},
        PlacementCase{"LargerThanTheMonitorShowsItsTopLeft", {5000, 5000, 1000, 700}, {kLaptop},
                      ScreenArea{0, 0, 1000, 700}},
        PlacementCase{"NoMonitorKnownLeavesItBe", {3000, 3000, 200, 200}, {}, std::nullopt},
        PlacementCase{"PositionsNearTheIntLimitsDoNotOverflow", {2147483000, -2147483000, 200, 200}, {kLaptop},
                      ScreenArea{600, 0, 200, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
