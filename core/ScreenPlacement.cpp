/*
 * Checks whether a window shows enough on some monitor and, if not, works out a position on the
 * nearest one. A single pass returns nothing as soon as one monitor shows enough, and meanwhile
 * remembers the closest. The window's left and top are then clamped to that monitor; its size
 * stays as it was.
 */
#include "ScreenPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

std::int64_t Overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

// Distance between the window and the monitor, 0 when they overlap.
std::int64_t Gap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    if (a1 <= b0) return b0 - a1;
    if (b1 <= a0) return a0 - b1;
    return 0;
}

// Widened before adding, since left + width can exceed int.
std::int64_t Right(const ScreenArea& r) { return static_cast<std::int64_t>(r.left) + r.width; }
std::int64_t Bottom(const ScreenArea& r) { return static_cast<std::int64_t>(r.top) + r.height; }

}  // namespace

std::optional<ScreenArea> PlaceOnAMonitor(const ScreenArea& window, const std::vector<ScreenArea>& monitors) {
    const ScreenArea* nearest = nullptr;
    std::int64_t nearestDistance = std::numeric_limits<std::int64_t>::max();
    for (const ScreenArea& monitor : monitors) {
        if (monitor.width <= 0 || monitor.height <= 0) continue;
        const std::int64_t across = Overlap(window.left, Right(window), monitor.left, Right(monitor));
        const std::int64_t down = Overlap(window.top, Bottom(window), monitor.top, Bottom(monitor));
        // A quarter of the size but at least kLeastVisiblePixels, capped at the size itself so
        // that a small window can still pass.
        const auto enough = [](int size) {
            return std::min<std::int64_t>(std::max(size, 1), std::max(kLeastVisiblePixels, size / 4));
        };
        const std::int64_t enoughAcross = enough(window.width);
        const std::int64_t enoughDown = enough(window.height);
        // Both directions must pass on the same monitor; parts on two monitors are not added up.
        if (across >= enoughAcross && down >= enoughDown) return std::nullopt;
        const std::int64_t dx = Gap(window.left, Right(window), monitor.left, Right(monitor));
        const std::int64_t dy = Gap(window.top, Bottom(window), monitor.top, Bottom(monitor));
        const std::int64_t distance = dx * dx + dy * dy;
        // On equal distances the earlier monitor in the list wins.
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &monitor;
        }
    }
    if (!nearest) return std::nullopt;  // no monitor known: leave it be
    ScreenArea placed = window;
    const auto fit = [](int at, int size, int start, int length) {
        // At 1900, size 400 on 0 to 1920 gives last = 1520, so the window moves to 1520. Size 2000
        // gives -80, and the outer max picks the start, 0, keeping the left or top edge in view.
        const std::int64_t last = static_cast<std::int64_t>(start) + length - size;  // may be < start
        return static_cast<int>(std::max<std::int64_t>(start, std::min<std::int64_t>(at, last)));
    };
    placed.left = fit(window.left, window.width, nearest->left, nearest->width);
    placed.top = fit(window.top, window.height, nearest->top, nearest->height);
    return placed;
}
