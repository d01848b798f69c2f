#include "dib_image.h"

#include "little_endian.h"
#include "region_qt.h"

#include <algorithm>

namespace {

QRgb ColorAt(const std::vector<RGBQUAD>& colors, unsigned index) {
    // An index past the table (a short biClrUsed) shows black, as GDI does.
    if (index >= colors.size()) return qRgb(0, 0, 0);
    const RGBQUAD& c = colors[index];
    return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

// Spreads 0..31 over 0..255, rounded to nearest: 16 gives 4095 / 31 = 132, and 31 gives exactly
// 255.
int Expand5(unsigned v) { return static_cast<int>((v * 255 + 15) / 31); }

void ConvertRow(const DibSection& dib, const BYTE* src, QRgb* dst) {
    const int width = dib.width();
    switch (dib.header.biBitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        for (int x = 0; x < width; ++x) dst[x] = ColorAt(dib.colors, (src[x / 8] >> (7 - x % 8)) & 1);
        break;
    case 4:
        // Even columns sit in the high half of the byte: x = 5 reads the low half of byte 2.
        for (int x = 0; x < width; ++x) dst[x] = ColorAt(dib.colors, (src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
        break;
    case 8:
        for (int x = 0; x < width; ++x) dst[x] = ColorAt(dib.colors, src[x]);
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            // The top bit of the 16 is ignored.
            const unsigned v = platform::le::Load16(src + 2 * x);
            dst[x] = qRgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        }
        break;
    case 24:
    case 32: {
        const int step = dib.header.biBitCount / 8;
        for (int x = 0; x < width; ++x) {
            // At 32 bits the fourth byte is skipped, and qRgb makes the pixel opaque.
            const BYTE* p = src + static_cast<std::size_t>(x) * step;
            dst[x] = qRgb(p[2], p[1], p[0]);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

QImage DibToQImage(const DibSection* dib) {
    if (dib == nullptr || dib->pixels == nullptr || dib->width() <= 0 || dib->height() <= 0) return QImage();
    const int width = dib->width();
    const int height = dib->height();
    // A section the layer made always holds its rows; this only refuses one
    // put together by hand with too little memory.
    const std::size_t rowSize = DibRowSize(width, dib->header.biBitCount);
    // The first two tests keep the divisor below from being zero, and dividing instead of
    // multiplying avoids an overflow.
    if (rowSize == 0 || dib->rowSize < rowSize ||
        dib->imageSize / dib->rowSize < static_cast<std::size_t>(height))
        return QImage();

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < height; ++y) {
        // Bottom-up sections store the last row first: at height 3, picture row 0 comes from
        // memory row 2.
        const std::size_t memoryRow = static_cast<std::size_t>(dib->topDown() ? y : height - 1 - y);
        ConvertRow(*dib, dib->pixels.get() + memoryRow * dib->rowSize, reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

QImage DibToImageWithin(const DibSection* dib, const RegionData* kept) {
    QImage image = DibToQImage(dib);
    if (image.isNull()) return image;
    // RGB32 holds its pixels as opaque ARGB: the same memory serves, and only
    // the cut-out is cleared, so no second picture is ever held.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    if (!kept) return image;
    for (const QRect& r : QRegion(image.rect()) - RegionToQRegion(kept))
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + r.left(), r.width(), QRgb{0});
    return image;
}
