/*
 * Turns stored percentages and wheel movement into a scale, opacity or pixel length that can be
 * shown. The AfterNotches functions clamp before stepping as well as after, so an out-of-range
 * stored value responds to the first notch.
 */
#include "ClockLook.h"

#include <algorithm>
#include <limits>

int ScaleInUse(int scalePercent) { return std::clamp(scalePercent, kLeastScale, kMostScale); }

int OpacityInUse(int opacityPercent) { return std::clamp(opacityPercent, kLeastOpacity, kMostOpacity); }

int ZoomedLength(int length, int scalePercent) {
    if (length <= 0) return 0;
    // Adding 50 rounds to nearest: 3 pixels at 50 per cent give (150 + 50) / 100 = 2.
    const long long zoomed = (static_cast<long long>(length) * scalePercent + 50) / 100;
    return static_cast<int>(std::clamp<long long>(zoomed, 1, std::numeric_limits<int>::max()));
}

int WheelNotches::Turn(int angleDelta) {
    // Kept within a few notches either way, however large the deltas.
    const long long total = std::clamp<long long>(static_cast<long long>(rest_) + angleDelta,
                                                  -100LL * kAnglePerNotch, 100LL * kAnglePerNotch);
    // With -50 left over, a turn of -100 totals -150: one notch back, and -30 stays in rest_.
    const int notches = static_cast<int>(total / kAnglePerNotch);  // toward zero: parts stay parts
    rest_ = static_cast<int>(total - static_cast<long long>(notches) * kAnglePerNotch);
    return notches;
}

namespace {

int Stepped(int from, int notches, int step) {
    return static_cast<int>(std::clamp<long long>(from + static_cast<long long>(notches) * step,
                                                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

int ScaleAfterNotches(int scalePercent, int notches) {
    return ScaleInUse(Stepped(ScaleInUse(scalePercent), notches, kScaleStep));
}

int OpacityAfterNotches(int opacityPercent, int notches) {
    return OpacityInUse(Stepped(OpacityInUse(opacityPercent), notches, kOpacityStep));
}
