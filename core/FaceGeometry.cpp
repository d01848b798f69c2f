/*
 * Computes where the marks, hands and centre disc of the dial go, and how long a drawing of them
 * stays current; it draws nothing itself. ComputeFaceLayout turns settings, client size and time
 * into points, boxes and colours, with FaceEndPoint placing marks and hands alike.
 * SecondsToNextHandChange uses the same angle and end point functions for coming times, so its
 * answer matches what the layout would show. Settings arrive unchecked, so coordinates are
 * computed in wider types and saturated to int.
 */
#include "FaceGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero, saturating: values from a hand-edited INI file can
// put a point far outside the int range, where a plain cast is undefined.
int TruncToInt(double v) {
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (v <= lo) return std::numeric_limits<int>::min();
    if (v >= hi) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Ellipse boxes exclude their right and bottom edge; sizes from the INI file
// are unchecked, so the box is computed without int overflow.
FaceBox BoxAround(FacePoint c, int radius) {
    auto clamp = [](long long v) {
        if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        return static_cast<int>(v);
    };
    return {clamp(static_cast<long long>(c.x) - radius), clamp(static_cast<long long>(c.y) - radius),
            clamp(static_cast<long long>(c.x) + radius), clamp(static_cast<long long>(c.y) + radius)};
}

long long Far(long long v) { return std::clamp<long long>(v, -kFarCoordinate, kFarCoordinate); }

FaceRect RectBetween(long long left, long long top, long long right, long long bottom) {
    // The edges are limited before the subtraction, and edges in the wrong order give a size of 0
    // rather than a negative one.
    left = Far(left);
    top = Far(top);
    right = Far(right);
    bottom = Far(bottom);
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(std::max(0LL, right - left)),
            static_cast<int>(std::max(0LL, bottom - top))};
}

// Hours up to 13 keep their value: 13:00 is drawn from 780 minutes.
int DialHourOf(FaceTime time) { return time.hour > 13 ? time.hour - 12 : time.hour; }
// A full turn is 720 minutes: 14:30 counts as 150 minutes, or 75 degrees. 13:00 gives more than a
// full turn but points the same way as 1:00.
double HourAngleOf(FaceTime time) {
    return static_cast<double>(DialHourOf(time) * 60 + time.minute) / 720 * kFullTurn;
}
// Seconds count here, so the hand creeps: 15 minutes 30 seconds is 930 / 3600 of a turn, or 93
// degrees.
double MinuteAngleOf(FaceTime time) {
    return static_cast<double>(time.minute * 60 + time.second) / 3600 * kFullTurn;
}

}  // namespace

FaceRect EllipseRectOf(const FaceBox& box) {
    // One pixel less than the box each way: the outline's right and bottom
    // column lie inside it.
    return RectBetween(box.left, box.top, static_cast<long long>(box.right) - 1,
                       static_cast<long long>(box.bottom) - 1);
}

FaceRect LineReachOf(FacePoint a, FacePoint b, int penWidth) {
    // Half the pen plus some slack on each side. The extra 1 on the right and bottom is there
    // because those edges are exclusive.
    const long long reach = std::max(penWidth, 0) / 2 + kPenSlack;
    return RectBetween(static_cast<long long>(std::min(a.x, b.x)) - reach,
                       static_cast<long long>(std::min(a.y, b.y)) - reach,
                       static_cast<long long>(std::max(a.x, b.x)) + reach + 1,
                       static_cast<long long>(std::max(a.y, b.y)) + reach + 1);
}

std::uint32_t FaceColor(int index, int fallbackRow) {
    // fallbackRow itself is not checked and must be a valid row. The layout passes the row's
    // default, so an H_COLOR of 99 is drawn as row 1.
    if (index < 0 || index >= static_cast<int>(ColorTable.size())) index = fallbackRow;
    return ColorTable[static_cast<std::size_t>(index)].value;
}

// Angle 0 points up and angles grow clockwise, with y growing downward. For radius 100, length 50
// and centre (100, 100), angle 0 gives (100, 50). A negative length points the opposite way.
FacePoint FaceEndPoint(double angle, int radius, int lengthPercent, FacePoint centre) {
    const double x = std::sin(angle) * radius * lengthPercent / 100 + centre.x;
    const double y = centre.y - std::cos(angle) * radius * lengthPercent / 100;
    return {TruncToInt(x), TruncToInt(y)};
}

FaceLayout ComputeFaceLayout(const ClockSettings& s, int clientWidth, int clientHeight,
                             FaceTime time) {
    FaceLayout f;
    f.halfWidth = clientWidth / 2;
    f.halfHeight = clientHeight / 2;
    f.radius = f.halfWidth < f.halfHeight ? f.halfWidth : f.halfHeight;
    // An offset of 0 is the middle. With a width of 200 and P0X at 50, the centre lies at 50 + 100
    // = 150. The radius ignores the offset, so hands can reach outside the client area.
    f.centre.x = TruncToInt(static_cast<double>(f.halfWidth) * s.P0X / 100 + f.halfWidth);
    f.centre.y = TruncToInt(static_cast<double>(f.halfHeight) * s.P0Y / 100 + f.halfHeight);

    f.dialHour = DialHourOf(time);
    f.hourAngle = HourAngleOf(time);
    f.minuteAngle = MinuteAngleOf(time);
    // Whole seconds give the same angle as before milliseconds were known.
    f.secondAngle = (time.second + time.millisecond / 1000.0) / 60 * kFullTurn;

    // Mark positions are filled in even when this is false, and so is secondEnd when
    // drawSecondHand is. Whoever draws has to test the flags, since a negative MK_SIZE gives
    // inverted boxes.
    f.drawMarks = s.MK_SIZE > 0;
    for (int i = 0; i < kMarkCount; ++i) {
        const double angle = static_cast<double>(i) / kMarkCount * kFullTurn;
        f.markCentres[i] = FaceEndPoint(angle, f.radius, s.MK_LENGTH, f.centre);
        f.markBoxes[i] = BoxAround(f.markCentres[i], s.MK_SIZE);
    }
    f.hourEnd = FaceEndPoint(f.hourAngle, f.radius, s.H_LENGTH, f.centre);
    f.minuteEnd = FaceEndPoint(f.minuteAngle, f.radius, s.M_LENGTH, f.centre);
    f.drawSecondHand = s.S_LENGTH > 0;
    f.secondEnd = FaceEndPoint(f.secondAngle, f.radius, s.S_LENGTH, f.centre);
    f.centreDisc = BoxAround(f.centre, kCentreDiscRadius);

    f.markColor = FaceColor(s.MK_COLOR, DefaultOf(&ClockSettings::MK_COLOR));
    f.hourColor = FaceColor(s.H_COLOR, DefaultOf(&ClockSettings::H_COLOR));
    f.minuteColor = FaceColor(s.M_COLOR, DefaultOf(&ClockSettings::M_COLOR));
    f.secondColor = FaceColor(s.S_COLOR, DefaultOf(&ClockSettings::S_COLOR));
    return f;
}

// Tries each coming second until the hour or minute hand ends on another pixel, so short hands
// give longer waits. The second hand is not looked at. Without a change before limit the result is
// limit, and it is at least 1.
int SecondsToNextHandChange(const ClockSettings& s, int clientWidth, int clientHeight, FaceTime now, int limit) {
    const FaceLayout f = ComputeFaceLayout(s, clientWidth, clientHeight, now);
    auto ends = [&](FaceTime t) {
        return std::pair(FaceEndPoint(HourAngleOf(t), f.radius, s.H_LENGTH, f.centre),
                         FaceEndPoint(MinuteAngleOf(t), f.radius, s.M_LENGTH, f.centre));
    };
    const auto shown = ends(now);
    const int start = (now.hour * 60 + now.minute) * 60 + now.second;
    constexpr int kSecondsPerDay = 24 * 3600;
    for (int ahead = 1; ahead < limit; ++ahead) {
        // Wraps past midnight: one second after 23:59:59 is 0.
        const int t = (start + ahead) % kSecondsPerDay;
        if (ends({t / 3600, t / 60 % 60, t % 60}) != shown) return ahead;
    }
    return std::max(limit, 1);
}

int SweepFramesPerSecond(const ClockSettings& s, int clientWidth, int clientHeight, double scale) {
    const int radius = std::min(clientWidth / 2, clientHeight / 2);
    const double tip = static_cast<double>(radius) * std::max(s.S_LENGTH, 0) / 100 * scale;
    // Speed of the hand's tip, which sweeps a full circle in 60 seconds. A tip 70 pixels out moves
    // about 7.3 pixels a second, asking for 8 frames before the limits apply.
    const double pixelsPerSecond = tip * kFullTurn / 60;
    // Written as a negated "less than" so that NaN also takes this branch, and large values never
    // reach the cast to int.
    if (!(pixelsPerSecond < kSweepMaxFramesPerSecond)) return kSweepMaxFramesPerSecond;
    return std::max(kSweepMinFramesPerSecond, static_cast<int>(std::ceil(pixelsPerSecond)));
}

// Frames sit at fixed points of the second, so a late call does not shift later ones. With 8
// frames they are 125 ms apart, and 130 ms into the second the wait is 120. msIntoSecond must be
// below 1000 for a positive result.
int MsecToNextSweepFrame(int msIntoSecond, int frames) {
    frames = std::max(frames, 1);
    for (int k = 1; k < frames; ++k) {
        const int at = k * 1000 / frames;
        // Strictly greater, so a call exactly on a frame waits for the next one instead of
        // returning 0.
        if (at > msIntoSecond) return at - msIntoSecond;
    }
    return 1000 - msIntoSecond;
}
