// SCALE and OPACITY as the clock uses them, and the wheel's steps.
#include "ClockLook.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A single stored number goes through both functions because their ranges differ: 24 is below the
// least scale and shows as 25, yet it is a valid opacity and stays 24.
struct ClampCase {
    const char* name;
    int stored;
    int scaleInUse;
    int opacityInUse;
};

class ClockLookClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClockLookClamp, StoredValuesAreShownWithinTheirRange) {
    const ClampCase& c = GetParam();
    EXPECT_EQ(ScaleInUse(c.stored), c.scaleInUse);
    EXPECT_EQ(OpacityInUse(c.stored), c.opacityInUse);
}

// The cases sit on both sides of each limit, and the int extremes catch a clamp that does
// arithmetic before it compares. The generated names must stay unique and free of spaces, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Values, ClockLookClamp,
    ::testing::Values(ClampCase{"Default", 100, 100, 100}, ClampCase{"Zero", 0, kLeastScale, kLeastOpacity},
                      ClampCase{"Negative", -50, kLeastScale, kLeastOpacity},
                      ClampCase{"LeastScale", 25, 25, 25}, ClampCase{"BelowLeastScale", 24, 25, 24},
                      ClampCase{"LeastOpacity", 10, 25, 10}, ClampCase{"BelowLeastOpacity", 9, 25, 10},
                      ClampCase{"MostScale", 400, 400, 100}, ClampCase{"BeyondMostScale", 401, 400, 100},
                      ClampCase{"IntMax", INT_MAX, 400, 100}, ClampCase{"IntMin", INT_MIN, 25, 10}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST(ClockLook, ZoomedLengthsRoundToTheNearestPixelAndNeverVanish) {
    EXPECT_EQ(ZoomedLength(200, 100), 200);
    EXPECT_EQ(ZoomedLength(200, 150), 300);
    EXPECT_EQ(ZoomedLength(201, 150), 302) << "301.5 rounds up";
    EXPECT_EQ(ZoomedLength(227, 25), 57) << "56.75";
    // A quarter of a pixel would round to 0, so a positive length is held at 1, while zero and
    // negative lengths give 0.
    EXPECT_EQ(ZoomedLength(1, 25), 1);
    EXPECT_EQ(ZoomedLength(0, 400), 0);
    EXPECT_EQ(ZoomedLength(-3, 400), 0);
    EXPECT_EQ(ZoomedLength(INT_MAX, 400), INT_MAX) << "saturates";
}

TEST(ClockLook, WheelNotchesAddUpThePartsOfAHighResolutionWheel) {
    WheelNotches wheel;
    EXPECT_EQ(wheel.Turn(120), 1);
    EXPECT_EQ(wheel.Turn(-240), -2);
    std::vector<int> notches;
    // Eight deltas of 15 make one notch of 120, so the eighth and sixteenth calls return 1.
    // Nothing is left over afterwards, which the half-notch checks below rely on.
    for (int i = 0; i < 16; ++i) notches.push_back(wheel.Turn(15));
    EXPECT_EQ(notches, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(wheel.Turn(60), 0);
    EXPECT_EQ(wheel.Turn(-120), 0) << "half a notch up, then one down: half a notch down so far";
    EXPECT_EQ(wheel.Turn(-60), -1);
    EXPECT_EQ(wheel.Turn(0), 0);
    EXPECT_LE(wheel.Turn(INT_MAX), 100) << "an absurd delta is a bounded turn";
    // A fresh object, so that nothing left from the INT_MAX turn can affect the result.
    EXPECT_GE(WheelNotches().Turn(INT_MIN), -100);
}

// The stored value is clamped before the step is applied. The INT_MAX and INT_MIN notch counts
// would overflow an int if they were simply multiplied by the step.
TEST(ClockLook, NotchesStepFromWhatIsShownAndStopAtTheEnds) {
    EXPECT_EQ(ScaleAfterNotches(100, 1), 100 + kScaleStep);
    EXPECT_EQ(ScaleAfterNotches(100, -3), 100 - 3 * kScaleStep);
    EXPECT_EQ(ScaleAfterNotches(1000, -1), 400 - kScaleStep) << "a stored 1000 shows as 400";
    EXPECT_EQ(ScaleAfterNotches(395, 1), 400);
    EXPECT_EQ(ScaleAfterNotches(30, -1), 25);
    EXPECT_EQ(ScaleAfterNotches(100, INT_MAX), 400);
    EXPECT_EQ(OpacityAfterNotches(100, -1), 100 - kOpacityStep);
    EXPECT_EQ(OpacityAfterNotches(100, 1), 100);
    EXPECT_EQ(OpacityAfterNotches(12, -1), 10) << "never fully transparent";
    EXPECT_EQ(OpacityAfterNotches(0, 1), 10 + kOpacityStep);
    EXPECT_EQ(OpacityAfterNotches(50, INT_MIN), 10);
}

}  // namespace
