#include "imaging/dib_pixels.h"

#include "platform/memory.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Where the rows of a pixel array lie. Only made for a header whose image
// size holds every row, so that no lookup can leave the array.
struct DibLayout {
    int width;
    int height;  // rows, whatever the sign of biHeight
    bool topDown;
    unsigned bitCount;
    std::size_t rowSize;

    std::size_t memoryRow(int y) const {
        return static_cast<std::size_t>(topDown ? y : height - 1 - y);
    }
};

std::optional<DibLayout> LayoutOf(const BITMAPINFO* info) {
    if (info == nullptr) return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::nullopt;
    }
    const long long rows = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || rows == 0 || rows > INT32_MAX) return std::nullopt;
    const std::size_t rowSize = DibRowSize(h.biWidth, h.biBitCount);
    if (rowSize == 0 || static_cast<unsigned long long>(rows) > h.biSizeImage / rowSize) return std::nullopt;
    return DibLayout{h.biWidth, static_cast<int>(rows), h.biHeight < 0, h.biBitCount, rowSize};
}

// The pixel value of column x in one row, by bit count.
template <unsigned Bits>
int PixelAt(const BYTE* row, int x) {
    if constexpr (Bits == 1) {
        return row[x / 8] & (0x80 >> (x % 8));
    } else if constexpr (Bits == 4) {
        return row[x / 2] & ((x % 2) == 0 ? 0xF0 : 0x0F);
    } else if constexpr (Bits == 8) {
        return row[x];
    } else if constexpr (Bits == 16) {
        return row[2 * x] | (row[2 * x + 1] << 8);
    } else {
        // 32 bits: the fourth byte carries no colour and is left out.
        static_assert(Bits == 24 || Bits == 32);
        const BYTE* p = row + static_cast<std::size_t>(x) * (Bits / 8);
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
}

// Appends the maximal runs of non-transparent pixels of one row as [left, right).
template <unsigned Bits>
void RunsOfRow(const BYTE* row, int width, int transparent, std::vector<std::pair<LONG, LONG>>& runs) {
    runs.clear();
    int x = 0;
    while (x < width) {
        while (x < width && PixelAt<Bits>(row, x) == transparent) ++x;
        if (x == width) break;
        const int start = x;
        while (x < width && PixelAt<Bits>(row, x) != transparent) ++x;
        runs.emplace_back(start, x);
    }
}

// The region's rectangles, straight in banded form: rows from the top, one
// band per row, and a row whose runs match the row above widens that band
// downward instead. Runs are maximal, so a band's rectangles never touch.
template <unsigned Bits>
std::vector<RECT> RegionRects(const DibLayout& layout, const BYTE* pixels, int transparent) {
    std::vector<RECT> rects;
    std::vector<std::pair<LONG, LONG>> runs, above;
    std::size_t bandStart = 0;
    for (int y = 0; y < layout.height; ++y) {
        RunsOfRow<Bits>(pixels + layout.memoryRow(y) * layout.rowSize, layout.width, transparent, runs);
        if (!runs.empty() && runs == above) {
            for (std::size_t i = bandStart; i < rects.size(); ++i) rects[i].bottom = y + 1;
        } else {
            bandStart = rects.size();
            for (const auto& [left, right] : runs) rects.push_back({left, y, right, y + 1});
        }
        std::swap(runs, above);
    }
    return rects;
}

struct FreeBlock {
    void operator()(unsigned char* block) const { platform::FreeFixedBlock(block); }
};

}  // namespace

int GetDibPixel(const BITMAPINFO* info, const void* bits, int x, int y) {
    const std::optional<DibLayout> layout = LayoutOf(info);
    if (!layout || bits == nullptr) return -1;
    if (x < 0 || y < 0 || x >= layout->width || y >= layout->height) return -1;
    const BYTE* row = static_cast<const BYTE*>(bits) + layout->memoryRow(y) * layout->rowSize;
    switch (layout->bitCount) {
    case 1: return PixelAt<1>(row, x);
    case 4: return PixelAt<4>(row, x);
    case 8: return PixelAt<8>(row, x);
    case 16: return PixelAt<16>(row, x);
    case 24: return PixelAt<24>(row, x);
    default: return PixelAt<32>(row, x);
    }
}

bool CopyDibBits(const BITMAPINFO* info, const void* bits, unsigned char** copy) {
    if (info == nullptr || bits == nullptr || copy == nullptr) return false;
    const std::size_t size = info->bmiHeader.biSizeImage;
    platform::FixedBlock block = platform::FixedBlock::Allocate(size);
    if (!block) return false;
    std::memcpy(block.data(), bits, size);
    *copy = block.release();
    return true;
}

HRGN CreateRegionFromDib(const BITMAPINFO* info, const void* bits, int transparent) {
    if (info == nullptr || bits == nullptr) return nullptr;
    if (info->bmiHeader.biBitCount == 1 || info->bmiHeader.biBitCount == 4) return nullptr;
    const std::optional<DibLayout> layout = LayoutOf(info);
    if (!layout) return nullptr;

    unsigned char* block = nullptr;
    // Without a copy there is nothing to scan; a null region leaves the window
    // rectangular rather than invisible.
    if (!CopyDibBits(info, bits, &block)) return nullptr;
    const std::unique_ptr<unsigned char, FreeBlock> copy(block);
    std::vector<RECT> rects;
    switch (layout->bitCount) {
    case 8: rects = RegionRects<8>(*layout, copy.get(), transparent); break;
    case 16: rects = RegionRects<16>(*layout, copy.get(), transparent); break;
    case 24: rects = RegionRects<24>(*layout, copy.get(), transparent); break;
    default: rects = RegionRects<32>(*layout, copy.get(), transparent); break;
    }

    HRGN region = CreateRectRgn(0, 0, 0, 0);
    region->rects = std::move(rects);
    return region;
}
