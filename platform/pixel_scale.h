// How a picture fills a window scaled for the screen (high DPI): every device
// pixel shows the source pixel nearest its centre. The picture and its
// outline are both scaled through one mapping, so they cover exactly the same
// device pixels: no pixel of the transparent colour shows, none of the face
// is cut.
#pragma once

#include "gdi.h"

#include <vector>

class PixelMapping {
public:
    // sourceLength pixels spread over deviceLength; both may be 0.
    PixelMapping(int sourceLength, int deviceLength);

    int SourceLength() const { return static_cast<int>(firstDeviceOf_.size()) - 1; }
    int DeviceLength() const { return static_cast<int>(sourceOf_.size()); }
    // The source pixel that device pixel d shows; d in [0, DeviceLength()).
    int SourceOf(int d) const { return sourceOf_[static_cast<std::size_t>(d)]; }
    // The first device pixel that shows source s or a later one; s is clamped
    // to [0, SourceLength()], and SourceLength() gives DeviceLength().
    int FirstDeviceOf(long long s) const;

private:
    std::vector<int> sourceOf_;
    std::vector<int> firstDeviceOf_;
};

// The device pixels whose source pixel lies in the region, as y-x banded
// rectangles again (rectangles that come to touch are merged).
std::vector<RECT> ScaleRegionRects(const RegionData& region, const PixelMapping& columns, const PixelMapping& rows);
