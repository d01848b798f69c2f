/*
 * Checks the geometry of a clock face without drawing it: where the centre, marks and hands fall
 * in whole pixels, how far the drawing rectangles reach, and how long to wait until something
 * moves. Most tests take the face from Settings(), bend the values they are about and pass it to a
 * geometry function with a size and a time. The expected pixels depend on truncation and on a turn
 * of 6.28, so a change to either shows up here. Faces with values near the limits of int are
 * mostly held to rules, such as no negative width, instead of exact pixels.
 */
#include "FaceGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Lengths are percentages of the radius: on a 200 x 200 face the radius is 100, so the default
// hour hand is 50 px long and the others 70 px. The arguments go by position, so a test that
// changes a late one has to repeat those before it. Fields not named here are zero.
ClockSettings Settings(int hLen = 50, int mLen = 70, int sLen = 70, int mkLen = 70, int mkSize = 2,
                       int p0x = 0, int p0y = 0) {
    ClockSettings s{};
    s.P0X = p0x;
    s.P0Y = p0y;
    s.H_COLOR = 1;
    s.H_LENGTH = hLen;
    s.M_COLOR = 1;
    s.M_LENGTH = mLen;
    s.S_COLOR = 13;
    s.S_LENGTH = sLen;
    s.MK_COLOR = 16;
    s.MK_LENGTH = mkLen;
    s.MK_SIZE = mkSize;
    return s;
}

std::string Str(FacePoint p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

}  // namespace

struct HandCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its table. The same goes for the other case tables that are
    // instantiated below.
    const char* name;
    int width, height;
    FaceTime time;
    FacePoint hour, minute, second;
};

class HandEnds : public testing::TestWithParam<HandCase> {};

TEST_P(HandEnds, HandsEndWhereTheDialSays) {
    const HandCase& c = GetParam();
    const FaceLayout f = ComputeFaceLayout(Settings(), c.width, c.height, c.time);
    EXPECT_EQ(f.hourEnd, c.hour) << "hour hand ends at " << Str(f.hourEnd);
    EXPECT_EQ(f.minuteEnd, c.minute) << "minute hand ends at " << Str(f.minuteEnd);
    EXPECT_EQ(f.secondEnd, c.second) << "second hand ends at " << Str(f.secondEnd);
}

// At 255 x 227 the radius is 113 and the hour hand 56.5 px long. At 01:00 the angle 0.52333 puts
// its end at y = 113 - 48.94 = 64.06, so 64; at 13:00 the angle 6.80333 gives 113 - 49.03 = 63.97,
// so 63.
INSTANTIATE_TEST_SUITE_P(
    Dial, HandEnds,
    testing::Values(
        // 149.99998 and 99.96018 are truncated, not rounded.
        HandCase{"ThreeOClock", 200, 200, {3, 0, 0}, {149, 99}, {100, 30}, {100, 30}},
        HandCase{"Midnight", 200, 200, {0, 0, 0}, {100, 50}, {100, 30}, {100, 30}},
        // 6.28 per turn: noon falls just short of the top and truncates to 99.
        HandCase{"Noon", 200, 200, {12, 0, 0}, {99, 50}, {100, 30}, {100, 30}},
        // Hour 13 keeps its value, 01:00 and 13:00 differ by the short turn.
        HandCase{"ThirteenHundred", 255, 227, {13, 0, 0}, {155, 63}, {127, 33}, {127, 33}},
        HandCase{"OneOClock", 255, 227, {1, 0, 0}, {155, 64}, {127, 33}, {127, 33}},
        HandCase{"OnePixelPicture", 1, 1, {7, 23, 45}, {0, 0}, {0, 0}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaceLayout, HoursAfterThirteenUseTheTwelveHourDial) {
    for (int h = 0; h <= 23; ++h) {
        const FaceLayout f = ComputeFaceLayout(Settings(), 200, 200, {h, 30, 0});
        // 13 is the last hour kept as it is; 14 is the first to be reduced, to 2.
        EXPECT_EQ(f.dialHour, h <= 13 ? h : h - 12) << "hour " << h;
    }
    const FaceLayout a = ComputeFaceLayout(Settings(), 200, 200, {14, 30, 0});
    const FaceLayout b = ComputeFaceLayout(Settings(), 200, 200, {2, 30, 0});
    EXPECT_EQ(a.hourEnd, b.hourEnd) << "14:30 and 02:30 should draw the same hour hand";
    // 13 * 6.28 / 12 = 6.80333 and 6.28 / 12 = 0.52333. They lie 6.28 apart, a little less than a
    // full circle, so the two hands do not point in quite the same direction.
    EXPECT_NEAR(ComputeFaceLayout(Settings(), 200, 200, {13, 0, 0}).hourAngle, 6.80333, 1e-5);
    EXPECT_NEAR(ComputeFaceLayout(Settings(), 200, 200, {1, 0, 0}).hourAngle, 0.52333, 1e-5);
}

TEST(FaceLayout, MarkCentresGoRoundTheDial) {
    const FaceLayout f = ComputeFaceLayout(Settings(), 200, 200, {0, 0, 0});
    // Clockwise from the top. The positions are not symmetric because of the short turn and the
    // truncation: mark 3 lies at (169.99998, 99.94) and becomes (169, 99), while mark 9 lies at
    // (30.0002, 100.17) and becomes (30, 100).
    const FacePoint expected[kMarkCount] = {{100, 30}, {134, 39}, {160, 64}, {169, 99},
                                            {160, 134}, {135, 160}, {100, 169}, {65, 160},
                                            {39, 135}, {30, 100}, {39, 65}, {64, 39}};
    for (int i = 0; i < kMarkCount; ++i)
        EXPECT_EQ(f.markCentres[i], expected[i]) << "mark " << i << " stands at " << Str(f.markCentres[i]);
    // The mark size is the distance from the centre to each side: 2 around (100, 30).
    EXPECT_EQ(f.markBoxes[0], (FaceBox{98, 28, 102, 32}));
    EXPECT_TRUE(f.drawMarks);
}

struct CentreCase {
    const char* name;
    // The offsets p0x and p0y are percentages of the half width and half height; a positive p0y
    // moves the centre down.
    int width, height, p0x, p0y;
    int halfWidth, halfHeight, radius, cx, cy;
};

class Centre : public testing::TestWithParam<CentreCase> {};

TEST_P(Centre, CentreAndRadiusFollowTheClientSize) {
    const CentreCase& c = GetParam();
    const FaceLayout f = ComputeFaceLayout(Settings(50, 70, 70, 70, 2, c.p0x, c.p0y), c.width, c.height, {});
    EXPECT_EQ(f.halfWidth, c.halfWidth);
    EXPECT_EQ(f.halfHeight, c.halfHeight);
    EXPECT_EQ(f.radius, c.radius);
    EXPECT_EQ(f.centre, (FacePoint{c.cx, c.cy})) << "centre at " << Str(f.centre);
}

// 255 and 227 halve to 127 and 113 in whole numbers, and the shorter half is the radius. An offset
// of 10 gives 127 + 12.7 = 139.7, so 139; an offset of 100 gives 127 + 127 = 254, the last pixel
// column.
INSTANTIATE_TEST_SUITE_P(
    Offsets, Centre,
    testing::Values(CentreCase{"SquareClientCentredInTheMiddle", 200, 200, 0, 0, 100, 100, 100, 100, 100},
                    CentreCase{"OddSizeHalvesAndRadiusIsTheShorterHalf", 255, 227, 0, 0, 127, 113, 113, 127, 113},
                    CentreCase{"OffsetIsAPercentOfTheHalfSize", 255, 227, 10, 0, 127, 113, 113, 139, 113},
                    CentreCase{"FullOffsetLeftAndDownReachesTheEdges", 255, 227, -100, 100, 127, 113, 113, 0, 226},
                    CentreCase{"FullOffsetRightAndUpReachesTheEdges", 255, 227, 100, -100, 127, 113, 113, 254, 0},
                    // -63.5 truncates toward zero
                    CentreCase{"OffsetPastTheEdgeTruncatesTowardZero", 255, 227, -150, 0, 127, 113, 113, -63, 113},
                    CentreCase{"OnePixelClientHasNoRadius", 1, 1, 0, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Tries negative values beside zero, since a check for zero alone would let them through.
TEST(FaceLayout, NoMarksForSizeZeroOrLessAndNoSecondHandForLengthZeroOrLess) {
    for (int size : {0, -3}) EXPECT_FALSE(ComputeFaceLayout(Settings(50, 70, 70, 70, size), 200, 200, {}).drawMarks);
    for (int len : {0, -10}) EXPECT_FALSE(ComputeFaceLayout(Settings(50, 70, len), 200, 200, {}).drawSecondHand);
    EXPECT_TRUE(ComputeFaceLayout(Settings(50, 70, 10), 200, 200, {}).drawSecondHand);
}

TEST(FaceLayout, MarkLengthZeroPutsEveryMarkOnTheCentre) {
    const FaceLayout f = ComputeFaceLayout(Settings(50, 70, 70, 0), 200, 200, {});
    for (const FacePoint& p : f.markCentres) EXPECT_EQ(p, f.centre);
}

// Each part has its own default row: 1 for the hour and minute hands, 13 for the second hand and
// 16 for the marks. The values tried lie just past the table, just before it and far off on both
// sides.
TEST(FaceLayout, ColourIndexOutsideTheTableFallsBackToTheDefaultRow) {
    ClockSettings s = Settings();
    s.H_COLOR = 18;
    s.M_COLOR = -1;
    s.S_COLOR = 1000;
    // 2147483648 does not fit in an int, so the smallest int has to be written as a subtraction.
    s.MK_COLOR = -2147483647 - 1;
    const FaceLayout f = ComputeFaceLayout(s, 200, 200, {});
    EXPECT_EQ(f.hourColor, ColorTable[1].value);
    EXPECT_EQ(f.minuteColor, ColorTable[1].value);
    EXPECT_EQ(f.secondColor, ColorTable[13].value);
    EXPECT_EQ(f.markColor, ColorTable[16].value);

    // The last row is still taken as asked; together with 18 above this pins the table's upper
    // end.
    s.H_COLOR = 17;
    EXPECT_EQ(ComputeFaceLayout(s, 200, 200, {}).hourColor, ColorTable[17].value);
}

TEST(FaceLayout, HandEditedExtremesStayDefined) {
    const FaceLayout f = ComputeFaceLayout(Settings(2147483647, -2147483647, 2147483647, 2147483647,
                                                    2147483647, 2147483647, -2147483647),
                                           32768, 32768, {3, 15, 45});
    // The right edge is held at the largest int instead of wrapping round to a negative number.
    EXPECT_EQ(f.markBoxes[0].right, 2147483647);
    // Only the direction is checked: the huge positive p0x must not move the centre left, nor the
    // huge negative p0y leave it below the top edge.
    EXPECT_GE(f.centre.x, f.halfWidth);
    EXPECT_LE(f.centre.y, 0);
}

// The rectangles the drawing gets for marks, hands and the disc, for settings
// no dialog would allow. Computed naively in int they overflow (undefined;
// in practice a hand's box came out empty and the hand left trails).
struct ExtremeCase {
    const char* name;
    int hLen, mLen, sLen, mkLen, mkSize, p0x, p0y;
};

// GoogleTest finds this through the type's namespace, so it has to stay in the same one as
// ExtremeCase. Failures then show the case's name instead of the struct's raw bytes.
void PrintTo(const ExtremeCase& c, std::ostream* os) { *os << c.name; }

class DrawingRects : public testing::TestWithParam<ExtremeCase> {};

// Tells whether the rectangle holds the point, edges included, after pulling the point back to
// within kFarCoordinate on both axes. The sums are made in long long, because left + width may not
// fit in an int. For example, {94, 93, 62, 14} holds (149, 99), as 94 <= 149 <= 156 and 93 <= 99
// <= 107.
bool Holds(const FaceRect& r, FacePoint p) {
    auto within = [](long long v, long long lo, long long size) {
        return std::clamp<long long>(v, -kFarCoordinate, kFarCoordinate) >= lo &&
               std::clamp<long long>(v, -kFarCoordinate, kFarCoordinate) <= lo + size;
    };
    return within(p.x, r.left, r.width) && within(p.y, r.top, r.height);
}

TEST_P(DrawingRects, StayWithinIntAndHoldWhatTheyDraw) {
    const ExtremeCase& c = GetParam();
    constexpr int kMax = 2147483647;
    // Three times, so that the hands point in several directions and run into the limits on
    // different sides.
    for (const FaceTime time : {FaceTime{0, 0, 0}, FaceTime{3, 15, 45}, FaceTime{7, 40, 20}}) {
        const FaceLayout f =
            ComputeFaceLayout(Settings(c.hLen, c.mLen, c.sLen, c.mkLen, c.mkSize, c.p0x, c.p0y), 32768, 32768, time);
        for (const FaceBox& box : f.markBoxes) {
            const FaceRect r = EllipseRectOf(box);
            EXPECT_GE(r.width, 0);
            EXPECT_GE(r.height, 0);
            // Added as long long, or the check itself could overflow and miss what it looks for.
            EXPECT_LE(static_cast<long long>(r.left) + r.width, kMax);
        }
        for (FacePoint end : {f.hourEnd, f.minuteEnd, f.secondEnd}) {
            // The hour hand's pen width is used for all three hands here.
            const FaceRect reach = LineReachOf(f.centre, end, kHourPenWidth);
            // Points beyond kFarCoordinate are as far as the box needs to go.
            EXPECT_TRUE(Holds(reach, f.centre)) << "a hand outside its box leaves trails";
            EXPECT_TRUE(Holds(reach, end));
            EXPECT_GE(reach.width, 0);
            EXPECT_GE(reach.height, 0);
        }
        const FaceRect disc = EllipseRectOf(f.centreDisc);
        EXPECT_GE(disc.width, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    HandEdited, DrawingRects,
    testing::Values(ExtremeCase{"EverythingAtIntMax", 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
                                2147483647, 2147483647},
                    ExtremeCase{"EverythingAtIntMin", -2147483647 - 1, -2147483647 - 1, -2147483647 - 1,
                                -2147483647 - 1, -2147483647 - 1, -2147483647 - 1, -2147483647 - 1},
                    ExtremeCase{"MarkSizeNearTwoToThe31", 50, 70, 70, 70, 2147483600, 0, 0},
                    ExtremeCase{"HandLengthsThatSaturate", 2147483647, -2147483647, 1000000000, 70, 2, 0, 0},
                    ExtremeCase{"CentreFarOffTheWindow", 50, 70, 70, 70, 2, 2147483647, -2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain test that takes no parameter. It runs as DrawingRects, while the cases above run as
// HandEdited/DrawingRects, so a test filter has to name both.
TEST(DrawingRects, MatchTheEllipseAndLineBoxesOfOrdinaryFaces) {
    // The box measures 4 from edge to edge, and the rectangle is one less each way.
    EXPECT_EQ(EllipseRectOf(FaceBox{98, 28, 102, 32}), (FaceRect{98, 28, 3, 3}));
    // The line spans x 100 to 149 and y 99 to 100. The rectangle starts 6 before the smaller value
    // and ends 7 after the larger one: 94 to 156 and 93 to 107.
    EXPECT_EQ(LineReachOf({100, 100}, {149, 99}, kHourPenWidth), (FaceRect{94, 93, 62, 14}));
}

struct WakeCase {
    const char* name;
    int width, height;
    int hourLength, minuteLength, p0x, p0y;
    FaceTime now;
    // The longest wait in seconds that may be returned, which is also the answer when no hand
    // moves before then.
    int limit;
    int seconds;  // until the hour or minute hand ends on another pixel
};

class NextHandChange : public testing::TestWithParam<WakeCase> {};

TEST_P(NextHandChange, ClockWithoutSecondHandWakesWhenAHandMoves) {
    const WakeCase& c = GetParam();
    // A second-hand length of 0 turns that hand off, so only the hour and minute hands count.
    const ClockSettings s = Settings(c.hourLength, c.minuteLength, 0, 70, 2, c.p0x, c.p0y);
    EXPECT_EQ(SecondsToNextHandChange(s, c.width, c.height, c.now, c.limit), c.seconds);
}

// A minute hand of 10 px needs 57.4 seconds until its tip is 1 px to the right, so the wait is 58.
// The hour hand of 50 px moves 0.44 px a minute near the top: x is 100.87 after two minutes and
// 101.31 after three, hence 180.
INSTANTIATE_TEST_SUITE_P(
    Faces, NextHandChange,
    testing::Values(
        // The minute hand's tip (70 px) reaches x = 101 after 8.2 seconds.
        WakeCase{"LongMinuteHandAtMidnight", 200, 200, 50, 70, 0, 0, {0, 0, 0}, 3600, 9},
        WakeCase{"ShortMinuteHand", 200, 200, 50, 10, 0, 0, {0, 0, 0}, 3600, 58},
        // The hour hand moves once a minute; 50 px need three minutes here.
        WakeCase{"HourHandAlone", 200, 200, 50, 0, 0, 0, {0, 0, 0}, 3600, 180},
        WakeCase{"NoHandsNeverMove", 200, 200, 0, 0, 0, 0, {0, 0, 0}, 3600, 3600},
        WakeCase{"OnePixelPicture", 1, 1, 50, 70, 0, 0, {7, 23, 45}, 3600, 3600},
        WakeCase{"NearQuarterPastTheTipMovesEverySecond", 200, 200, 50, 70, 0, 0, {3, 15, 0}, 3600, 1},
        // 13:59 is drawn from dial hour 13, 14:00 from dial hour 2.
        WakeCase{"DialHourThirteenToTwo", 200, 200, 50, 0, 0, 0, {13, 59, 0}, 3600, 60},
        WakeCase{"AcrossMidnight", 200, 200, 50, 0, 0, 0, {23, 59, 0}, 3600, 60},
        WakeCase{"OffCentreDial", 200, 200, 50, 70, -100, 50, {6, 30, 0}, 3600, 10},
        WakeCase{"LargeDial", 2000, 2000, 50, 100, 0, 0, {9, 0, 0}, 3600, 1},
        WakeCase{"CappedAtTheLimit", 200, 200, 50, 70, 0, 0, {0, 0, 0}, 5, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SweepingSecondHand, MillisecondsTurnOnlyTheSecondHand) {
    const FaceLayout whole = ComputeFaceLayout(Settings(), 200, 200, {10, 8, 30});
    // The fourth value is the milliseconds, here half way between the two whole seconds.
    const FaceLayout half = ComputeFaceLayout(Settings(), 200, 200, {10, 8, 30, 500});
    const FaceLayout next = ComputeFaceLayout(Settings(), 200, 200, {10, 8, 31});
    EXPECT_GT(half.secondAngle, whole.secondAngle);
    EXPECT_LT(half.secondAngle, next.secondAngle);
    // The hand turns evenly within the second, so half a second gives exactly the mean of the two
    // angles.
    EXPECT_DOUBLE_EQ(half.secondAngle, (whole.secondAngle + next.secondAngle) / 2);
    EXPECT_EQ(half.minuteEnd, whole.minuteEnd);
    EXPECT_EQ(half.hourEnd, whole.hourEnd);
}

// The tip's speed in pixels a second, rounded up, is the number of frames, held between 5 and 20.
// A 70 px hand covers 2 * pi * 70 / 60 = 7.33 px a second and gets 8 frames; scale 2 doubles that
// to 14.66, so 15. The one-pixel picture has radius 0 and gets the lower limit.
TEST(SweepingSecondHand, FramesFollowTheTipsSpeedWithinTheLimits) {
    struct Case {
        const char* what;
        int side, secondLength;
        double scale;
        int frames;
    };
    for (const Case c : {Case{"200 px dial: the 70 px tip moves 7.3 px a second", 200, 70, 1, 8},
                         Case{"the same at scale 2", 200, 70, 2, 15},
                         Case{"a short hand still moves in steps no longer than 0.2 s", 200, 10, 1, 5},
                         Case{"a large dial is held at the upper limit", 1000, 100, 1, 20},
                         Case{"a hand from a hand-edited file, far too long", 200, 1 << 30, 1, 20},
                         Case{"a one-pixel picture", 1, 70, 1, 5}}) {
        ClockSettings s = Settings();
        s.S_LENGTH = c.secondLength;
        EXPECT_EQ(SweepFramesPerSecond(s, c.side, c.side, c.scale), c.frames) << c.what;
    }
}

// Frames are due at k * 1000 / frames, cut to whole milliseconds. With 7 frames the first is due
// at 142 and the sixth at 857, so the last wait is 143 and ends on the whole second.
TEST(SweepingSecondHand, FramesAreSpreadOverTheSecondAndMeetTheWholeSecond) {
    struct Case {
        int msIntoSecond, frames, wait;
    };
    // At the very moment a frame is due the wait runs to the next one, 125 and not 0, so a timer
    // cannot spin. Zero frames count as one.
    for (const Case c : {Case{0, 8, 125}, Case{124, 8, 1}, Case{125, 8, 125}, Case{990, 8, 10}, Case{999, 8, 1},
                         Case{0, 7, 142}, Case{857, 7, 143}, Case{500, 1, 500}, Case{500, 0, 500}})
        EXPECT_EQ(MsecToNextSweepFrame(c.msIntoSecond, c.frames), c.wait)
            << c.msIntoSecond << " ms into the second, " << c.frames << " frames a second";
}
