// The pixel lookup, the copy, the region builder and the region's scaling on
// arbitrary headers and pixels: the header's biSizeImage says how many pixel bytes there are, and
// exactly that many are handed over, so ASan sees any access beyond them.
#include "dib_pixels.h"
#include "memory.h"
#include "pixel_scale.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BITMAPINFO info{};
    if (size < sizeof info.bmiHeader) return 0;
    std::memcpy(&info.bmiHeader, data, sizeof info.bmiHeader);
    data += sizeof info.bmiHeader;
    size -= sizeof info.bmiHeader;

    const BITMAPINFOHEADER& h = info.bmiHeader;
    // Large pictures only make the run slow; their arithmetic is the same.
    if (h.biSizeImage > (std::size_t{4} << 20)) return 0;
    const long long rows = BmpRowCount(h);
    if (static_cast<long long>(h.biWidth) * rows > (1 << 20) && h.biSizeImage >= (1u << 20)) return 0;

    std::vector<std::uint8_t> bits(h.biSizeImage);
    if (!bits.empty()) std::memcpy(bits.data(), data, std::min<std::size_t>(size, bits.size()));
    const void* pixels = bits.empty() ? nullptr : bits.data();

    // The edges and just outside them, kept within int.
    const auto edge = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    for (int y : {-1, 0, 1, edge(rows - 1), edge(rows)})
        for (int x : {-1, 0, 1, edge(h.biWidth - 1LL), h.biWidth}) (void)GetDibPixel(&info, pixels, x, y);

    const int transparent = GetDibPixel(&info, pixels, 0, 0);
    if (HRGN region = CreateRegionFromDib(&info, pixels, transparent)) {
        const RECT bounds = region->bounds();
        if (bounds.left < 0 || bounds.top < 0 || bounds.right > h.biWidth || bounds.bottom > rows) __builtin_trap();
        // Spread over a scaled screen's device pixels: within them, in bands.
        constexpr long long kMostScaledSide = 4096;
        if (h.biWidth <= kMostScaledSide && rows <= kMostScaledSide) {
            for (const int percent : {50, 125, 150, 200, 300}) {
                const PixelMapping columns(h.biWidth, static_cast<int>(h.biWidth * percent / 100));
                const PixelMapping lines(static_cast<int>(rows), static_cast<int>(rows * percent / 100));
                const std::vector<RECT> scaled = ScaleRegionRects(*region, columns, lines);
                for (std::size_t i = 0; i < scaled.size(); ++i) {
                    const RECT& r = scaled[i];
                    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
                        r.right > columns.DeviceLength() || r.bottom > lines.DeviceLength())
                        __builtin_trap();
                    if (i > 0 && scaled[i - 1].top > r.top) __builtin_trap();
                }
            }
        }
        DeleteObject(region);
    }
    unsigned char* copy = nullptr;
    if (CopyDibBits(&info, pixels, &copy)) platform::FreeFixedBlock(copy);
    return 0;
}
