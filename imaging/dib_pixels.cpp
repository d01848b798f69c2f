#include "dib_pixels.h"

#include "little_endian.h"
#include "memory.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    if (!IsBmpBitCount(h.biBitCount)) return std::nullopt;
    const std::int64_t rows = BmpRowCount(h);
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
        return platform::le::Load16(row + 2 * x);
    } else {
        // 32 bits: the fourth byte carries no colour and is left out.
        static_assert(Bits == 24 || Bits == 32);
        return static_cast<int>(platform::le::Load24(row + static_cast<std::size_t>(x) * (Bits / 8)));
    }
}

// Pixels are compared in groups whose equality with the transparent value
// comes out as a bit mask: bit k * Stride is set when pixel k of the group is
// transparent. With SSE2 a group is 64 bytes of pixels (48 for 24 bits)
// compared 16 bytes at a time; a group of one colour is then skipped whole,
// which is most of any dial.
template <unsigned Bits>
struct Group;

template <>
struct Group<8> {
    static constexpr int kPixels = 64, kStride = 1;
    static constexpr std::uint64_t kSelect = ~std::uint64_t{0};
};
template <>
struct Group<16> {
    static constexpr int kPixels = 32, kStride = 2;
    static constexpr std::uint64_t kSelect = 0x5555555555555555;
};
template <>
struct Group<24> {
    static constexpr int kPixels = 16, kStride = 3;
    static constexpr std::uint64_t kSelect = 0x249249249249;
};
template <>
struct Group<32> {
    static constexpr int kPixels = 16, kStride = 4;
    static constexpr std::uint64_t kSelect = 0x1111111111111111;
};

#if defined(__SSE2__)
// The transparent value laid out as the bytes of a group, 16 at a time.
template <unsigned Bits>
struct Pattern {
    __m128i bytes[3];

    explicit Pattern(int transparent) {
        const auto t = static_cast<std::uint32_t>(transparent);
        if constexpr (Bits == 8) {
            bytes[0] = _mm_set1_epi8(static_cast<char>(t));
        } else if constexpr (Bits == 16) {
            bytes[0] = _mm_set1_epi16(static_cast<short>(t));
        } else if constexpr (Bits == 32) {
            bytes[0] = _mm_set1_epi32(static_cast<int>(t));
        } else {
            alignas(16) BYTE laid[48];
            for (int i = 0; i < 48; ++i) laid[i] = static_cast<BYTE>(t >> (8 * (i % 3)));
            for (int j = 0; j < 3; ++j)
                bytes[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(laid + 16 * j));
        }
    }

    // Bit i set when byte i of the group equals the pattern's.
    std::uint64_t ByteMask(const BYTE* p, int chunks, bool skipFourthBytes) const {
        std::uint64_t mask = 0;
        for (int j = 0; j < chunks; ++j) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
            if (skipFourthBytes) v = _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF));
            const __m128i equal = _mm_cmpeq_epi8(v, bytes[Bits == 24 ? j : 0]);
            mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(equal))) << (16 * j);
        }
        return mask;
    }

    std::uint64_t Transparent(const BYTE* p) const {
        if constexpr (Bits == 8) {
            return ByteMask(p, 4, false);
        } else if constexpr (Bits == 16) {
            const std::uint64_t m = ByteMask(p, 4, false);
            return m & (m >> 1) & Group<16>::kSelect;
        } else if constexpr (Bits == 24) {
            const std::uint64_t m = ByteMask(p, 3, false);
            return m & (m >> 1) & (m >> 2) & Group<24>::kSelect;
        } else {
            // The fourth byte carries no colour: masked to 0, it matches the
            // pattern's 0.
            const std::uint64_t m = ByteMask(p, 4, true);
            return m & (m >> 1) & (m >> 2) & (m >> 3) & Group<32>::kSelect;
        }
    }
};
#else
template <unsigned Bits>
struct Pattern {
    int transparent;
    explicit Pattern(int t) : transparent(t) {}
    std::uint64_t Transparent(const BYTE* p) const {
        std::uint64_t mask = 0;
        for (int k = 0; k < Group<Bits>::kPixels; ++k)
            if (PixelAt<Bits>(p, k) == transparent) mask |= std::uint64_t{1} << (k * Group<Bits>::kStride);
        return mask;
    }
};
#endif

// Whether any pixel of this bit count can hold the value at all.
template <unsigned Bits>
bool CanOccur(int value) {
    constexpr long long kMax = Bits == 8 ? 0xFF : Bits == 16 ? 0xFFFF : 0xFFFFFF;
    return value >= 0 && value <= kMax;
}

// Appends the maximal runs of non-transparent pixels of one row as [left, right).
template <unsigned Bits>
class RowScanner {
public:
    explicit RowScanner(int transparent) : transparent_(transparent), pattern_(transparent) {}

    void Runs(const BYTE* row, int width, std::vector<std::pair<LONG, LONG>>& runs) const {
        using G = Group<Bits>;
        runs.clear();
        if (!CanOccur<Bits>(transparent_)) {
            runs.emplace_back(0, width);
            return;
        }
        bool inRun = false;
        int start = 0;
        int x = 0;
        for (; x + G::kPixels <= width; x += G::kPixels) {
            const std::uint64_t transparent =
                pattern_.Transparent(row + static_cast<std::size_t>(x) * (Bits / 8));
            if (transparent == (inRun ? 0 : G::kSelect)) continue;  // no change in this group
            const std::uint64_t opaque = ~transparent & G::kSelect;
            int k = 0;
            for (;;) {
                // The next pixel from k whose state is not the current one.
                const std::uint64_t look = (inRun ? transparent : opaque) >> (k * G::kStride);
                if (look == 0) break;
                k += std::countr_zero(look) / G::kStride;
                if (inRun) {
                    runs.emplace_back(start, x + k);
                } else {
                    start = x + k;
                }
                inRun = !inRun;
            }
        }
        for (; x < width; ++x) {
            const bool opaque = PixelAt<Bits>(row, x) != transparent_;
            if (opaque == inRun) continue;
            if (inRun) {
                runs.emplace_back(start, x);
            } else {
                start = x;
            }
            inRun = opaque;
        }
        if (inRun) runs.emplace_back(start, width);
    }

private:
    int transparent_;
    Pattern<Bits> pattern_;
};

// The region's rectangles, straight in banded form: rows from the top, one
// band per row, and a row whose runs match the row above widens that band
// downward instead. Runs are maximal, so a band's rectangles never touch.
template <unsigned Bits>
std::vector<RECT> RegionRects(const DibLayout& layout, const BYTE* pixels, int transparent) {
    std::vector<RECT> rects;
    std::vector<std::pair<LONG, LONG>> runs, above;
    const RowScanner<Bits> scanner(transparent);
    std::size_t bandStart = 0;
    for (int y = 0; y < layout.height; ++y) {
        scanner.Runs(pixels + layout.memoryRow(y) * layout.rowSize, layout.width, runs);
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
