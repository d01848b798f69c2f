// Where the clock face's marks and hands go: a pure function of the settings,
// the client size and the time, so the numbers can be checked without a display.
#pragma once

#include "ClockSettings.h"

#include <array>
#include <cstdint>

struct FacePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const FacePoint&, const FacePoint&) = default;
};

struct FaceTime {
    int hour = 0;    // 0-23
    int minute = 0;  // 0-59
    int second = 0;  // 0-59
    int millisecond = 0;  // 0-999; only a sweeping second hand shows it
};

// A full turn of the hands. Deliberately 6.28, not 2π: the dial has always
// been drawn with it, so the hands fall 0.0032 rad short of a true circle.
inline constexpr double kFullTurn = 6.28;

inline constexpr int kMarkCount = 12;
inline constexpr int kMarkPenWidth = 1;
inline constexpr int kHourPenWidth = 8;
inline constexpr int kMinutePenWidth = 4;
inline constexpr int kSecondPenWidth = 2;
inline constexpr int kCentreDiscRadius = 6;

// How far the pixels of a stroke can fall outside its shape, for how the
// rasterizer rounds: beyond a line's half pen width, and beyond the centre
// disc's rectangle.
inline constexpr int kPenSlack = 2;

struct FaceBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
    friend bool operator==(const FaceBox&, const FaceBox&) = default;
};

struct FaceLayout {
    int halfWidth = 0;
    int halfHeight = 0;
    int radius = 0;
    FacePoint centre;
    int dialHour = 0;
    double hourAngle = 0;
    double minuteAngle = 0;
    double secondAngle = 0;

    bool drawMarks = false;
    std::array<FacePoint, kMarkCount> markCentres{};
    std::array<FaceBox, kMarkCount> markBoxes{};
    FacePoint hourEnd;
    FacePoint minuteEnd;
    bool drawSecondHand = false;
    FacePoint secondEnd;
    FaceBox centreDisc;

    // 0x00BBGGRR values, already checked against the colour table.
    std::uint32_t markColor = 0;
    std::uint32_t hourColor = 0;
    std::uint32_t minuteColor = 0;
    std::uint32_t secondColor = 0;
};

// A rectangle as the drawing takes it. Settings from a hand-edited INI file
// can put points anywhere in the int range; these rectangles are computed
// without overflow and kept within kFarCoordinate, far beyond any picture,
// so that their edges and sizes stay in int.
struct FaceRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const FaceRect&, const FaceRect&) = default;
};
inline constexpr int kFarCoordinate = 1 << 28;

// The rectangle of an ellipse in a box: the box excludes its right and bottom
// edge, as the platform's ellipse primitive does, so a 1-pixel outline fits.
FaceRect EllipseRectOf(const FaceBox& box);

// A rectangle that holds every pixel of a line of this pen width with round
// ends: within width / 2 of its segment, and kPenSlack more on each side.
FaceRect LineReachOf(FacePoint a, FacePoint b, int penWidth);

FaceLayout ComputeFaceLayout(const ClockSettings& settings, int clientWidth, int clientHeight,
                             FaceTime time);

// Seconds from `now` until the hour or minute hand of this face would end
// on another pixel, at most `limit`. For a face without a second hand, which
// need not wake before then. Local time is taken to run on evenly; a jump or a
// change of the zone's offset wakes the clock by other means.
int SecondsToNextHandChange(const ClockSettings& settings, int clientWidth, int clientHeight, FaceTime now,
                            int limit);

// A sweeping second hand is redrawn about when its tip has moved one device
// pixel, within these rates: fewer frames would look like steps, more would
// redraw pixels that do not change.
inline constexpr int kSweepMinFramesPerSecond = 5;
inline constexpr int kSweepMaxFramesPerSecond = 20;
int SweepFramesPerSecond(const ClockSettings& settings, int clientWidth, int clientHeight, double scale);
// Milliseconds from msIntoSecond to the next frame of a second cut into
// `frames` frames, the first at the whole second.
int MsecToNextSweepFrame(int msIntoSecond, int frames);

// The end point of a hand or mark centre: angle in radians clockwise from 12,
// length in per cent of the radius, truncated toward zero.
FacePoint FaceEndPoint(double angle, int radius, int lengthPercent, FacePoint centre);

// The colour of a table row, or of fallbackRow when the index is not a row.
// The face falls back to each colour setting's first-start row.
std::uint32_t FaceColor(int index, int fallbackRow);
