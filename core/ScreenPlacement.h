// Keeping the clock on a monitor that exists. No Qt here.
#pragma once

#include <optional>
#include <vector>

struct ScreenArea {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// With less than a quarter of its width or of its height on every monitor
// (and never less than this many pixels), the clock counts as lost: its
// corners are mostly the cut-away ground, so nothing of it would be there to
// see or right-click. A clock partly off the screen on purpose keeps more.
inline constexpr int kLeastVisiblePixels = 16;

// Where a clock standing at `window` must go so that a person finds it again:
// nullopt when enough of it shows on some monitor; otherwise the place on the
// nearest monitor where it shows whole (its top-left corner, when it is
// larger than that monitor).
std::optional<ScreenArea> PlaceOnAMonitor(const ScreenArea& window, const std::vector<ScreenArea>& monitors);
