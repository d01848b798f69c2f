// GDI-like objects behind handles: DIB sections, logical palettes and regions.
// Each object counts as live from its creation to DeleteObject, so tests can
// prove that nothing leaks (the counterpart of a process's GDI object count).
#pragma once

#include "bmp_types.h"

#include <cstddef>
#include <memory>
#include <vector>

struct GdiObject {
    GdiObject();
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject();
};

// Zeroed pixel memory from the fixed-block allocator: a whole picture's worth
// comes mapped from the kernel, with no pass over memory to clear it.
struct DibMemoryFree {
    void operator()(BYTE* p) const;
};
using DibMemory = std::unique_ptr<BYTE[], DibMemoryFree>;
DibMemory AllocateDibMemory(std::size_t size);  // zeroed; null when it cannot be had

// A device-independent bitmap: its header (always BI_RGB), its colour table
// and its pixel memory, rows of DibRowSize bytes, bottom-up for a positive
// height and top-down for a negative one.
struct DibSection final : GdiObject {
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors;  // 2, 16 or 256 entries for 1, 4, 8 bits; else empty
    std::size_t rowSize = 0;
    std::size_t imageSize = 0;
    DibMemory pixels;

    int width() const { return header.biWidth; }
    int height() const { return static_cast<int>(BmpRowCount(header)); }  // CreateDIBSection keeps it to kMaxDibSide
    bool topDown() const { return header.biHeight < 0; }
    const BYTE* row(int fromTop) const;  // a row by its place in the picture, 0 = top
};

struct Palette final : GdiObject {
    std::vector<PALETTEENTRY> entries;
};

// A set of pixels held as y-x banded rectangles: bands of equal top and bottom,
// sorted by top; within a band, rectangles sorted by left, neither overlapping
// nor touching; bands do not overlap. An empty region has no rectangles.
struct RegionData final : GdiObject {
    std::vector<RECT> rects;
    RECT bounds() const;  // {0,0,0,0} when empty
};

using HGDIOBJ = GdiObject*;
using HBITMAP = DibSection*;
using HPALETTE = Palette*;
using HRGN = RegionData*;

// Stands for CreateDIBSection(screen DC, info, DIB_RGB_COLORS, bits, no section, 0).
// Null for a zero or negative width, a zero height, a bit count other than
// 1, 4, 8, 16, 24 or 32, a compression other than BI_RGB, a size whose row or
// image size overflows, or a picture beyond kMaxDibSide or kMaxDibBytes.
// The colour table is taken from info for 1, 4 and 8 bits (biClrUsed entries
// when it is set and smaller than the full count, the rest zero).
inline constexpr long long kMaxDibSide = 32768;
inline constexpr std::size_t kMaxDibBytes = std::size_t{512} << 20;
HBITMAP CreateDIBSection(const BITMAPINFO* info, unsigned usage, void** bits);

// The DIB row size: pixels of a row filled up to a multiple of 4 bytes.
// Returns 0 when width or bit count is not positive or the size overflows.
std::size_t DibRowSize(long long width, unsigned bitCount);

HPALETTE CreatePalette(const LOGPALETTE* palette);

inline constexpr int RGN_OR = 2;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_ERROR = 0;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Only RGN_OR. dest may be src1 or src2. Returns NULLREGION, SIMPLEREGION,
// COMPLEXREGION, or RGN_ERROR for a null handle or another mode.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);

// Deletes any object above; false for null.
bool DeleteObject(HGDIOBJ object);

// Objects created and not yet deleted, over the whole process.
long GdiObjectCount();

namespace platform {
struct GdiDeleter {
    void operator()(GdiObject* object) const { DeleteObject(object); }
};
template <class T>
using GdiPtr = std::unique_ptr<T, GdiDeleter>;

// Test hook: the next `count` calls of CreateDIBSection or CreatePalette fail
// (0 turns it off). Lets tests reach the creation-failure paths.
void FailNextGdiCreations(int count);
}  // namespace platform
