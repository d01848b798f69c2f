#include "pixel_scale.h"

#include <algorithm>

PixelMapping::PixelMapping(int sourceLength, int deviceLength) {
    sourceLength = std::max(sourceLength, 0);
    deviceLength = sourceLength == 0 ? 0 : std::max(deviceLength, 0);
    sourceOf_.resize(static_cast<std::size_t>(deviceLength));
    // Integer arithmetic: the centre of device pixel d, (d + 1/2) / deviceLength
    // of the way along, falls in source pixel floor((2d + 1) * source / (2 * device)).
    const long long source = sourceLength, device = deviceLength;
    for (long long d = 0; d < device; ++d)
        sourceOf_[static_cast<std::size_t>(d)] =
            static_cast<int>(std::min(source - 1, (2 * d + 1) * source / (2 * device)));

    firstDeviceOf_.assign(static_cast<std::size_t>(sourceLength) + 1, deviceLength);
    int s = 0;
    for (int d = 0; d < deviceLength; ++d)
        while (s <= sourceOf_[static_cast<std::size_t>(d)]) firstDeviceOf_[static_cast<std::size_t>(s++)] = d;
}

int PixelMapping::FirstDeviceOf(long long s) const {
    const long long last = SourceLength();
    return firstDeviceOf_[static_cast<std::size_t>(std::clamp(s, 0LL, last))];
}

namespace {

// Merges the band that begins at `band` into the one before it when they
// touch and hold the same spans, as a region keeps its bands.
void CoalesceBand(std::vector<RECT>& rects, std::size_t previous, std::size_t band) {
    const std::size_t count = rects.size() - band;
    if (previous == band || band - previous != count || rects[previous].bottom != rects[band].top) return;
    for (std::size_t k = 0; k < count; ++k)
        if (rects[previous + k].left != rects[band + k].left || rects[previous + k].right != rects[band + k].right)
            return;
    const LONG bottom = rects[band].bottom;
    for (std::size_t k = previous; k < band; ++k) rects[k].bottom = bottom;
    rects.resize(band);
}

}  // namespace

std::vector<RECT> ScaleRegionRects(const RegionData& region, const PixelMapping& columns, const PixelMapping& rows) {
    std::vector<RECT> scaled;
    scaled.reserve(region.rects.size());
    std::size_t previous = 0, band = 0;  // where the last two bands begin in `scaled`
    for (const RECT& r : region.rects) {
        const LONG top = rows.FirstDeviceOf(r.top), bottom = rows.FirstDeviceOf(r.bottom);
        const LONG left = columns.FirstDeviceOf(r.left), right = columns.FirstDeviceOf(r.right);
        if (top >= bottom || left >= right) continue;  // no device pixel shows this part
        if (band == scaled.size() || scaled[band].top != top) {
            if (band != scaled.size()) {
                CoalesceBand(scaled, previous, band);
                previous = band < scaled.size() ? band : previous;
            }
            band = scaled.size();
        } else if (scaled.back().right >= left) {
            // A gap narrower than a device pixel closed: one rectangle again.
            scaled.back().right = std::max(scaled.back().right, right);
            continue;
        }
        scaled.push_back({left, top, right, bottom});
    }
    if (band != scaled.size()) CoalesceBand(scaled, previous, band);
    return scaled;
}
