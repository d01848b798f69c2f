/*
 * Builds bitmaps and palettes on the heap and hands them out as raw pointers that the caller gives
 * back through DeleteObject. Each creation call first uses up a pending injected failure, then
 * checks its input, and releases the object from its unique_ptr only when it is complete, so an
 * early return leaves nothing live.
 */
#include "gdi.h"

#include "fault_injector.h"
#include "memory.h"

#include <cstdint>
#include <limits>

namespace {
constinit platform::FaultInjector gdiCreationFaults;

constexpr std::size_t kMaxPaletteEntries = 256;
}  // namespace

namespace platform {
void FailNextGdiCreations(int count) { gdiCreationFaults.FailNext(count); }
}  // namespace platform

std::size_t DibRowSize(long long width, unsigned bitCount) {
    if (width <= 0 || bitCount == 0) return 0;
    const auto bits = static_cast<std::uint64_t>(width);
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Tested by division, so that bits * bitCount + 31 below cannot wrap in 64 bits.
    if (bits > (kMax - 31) / bitCount) return 0;
    // Rounds up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes.
    const std::uint64_t rowSize = (bits * bitCount + 31) / 32 * 4;
    if (rowSize > std::numeric_limits<std::size_t>::max()) return 0;
    return static_cast<std::size_t>(rowSize);
}

void DibMemoryFree::operator()(BYTE* p) const { platform::FreeBlock(p); }

DibMemory AllocateDibMemory(std::size_t size) { return DibMemory(platform::AllocateBlock(size, true)); }

const BYTE* DibSection::row(int fromTop) const {
    if (fromTop < 0 || fromTop >= height() || !pixels) return nullptr;
    // With 10 rows, picture row 0 is stored row 9 in a bottom-up bitmap and stored row 0 in a
    // top-down one.
    const auto stored = static_cast<std::size_t>(topDown() ? fromTop : height() - 1 - fromTop);
    return pixels.get() + stored * rowSize;
}

HBITMAP CreateDIBSection(const BITMAPINFO* info, unsigned usage, void** bits) {
    // Comes before the argument checks, so a call with bad arguments also uses up one requested
    // failure.
    if (gdiCreationFaults.Consume()) return nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biCompression != BI_RGB || !IsBmpBitCount(header.biBitCount)) return nullptr;
    if (header.biWidth <= 0 || header.biHeight == 0) return nullptr;

    const long long width = header.biWidth;
    const long long rows = BmpRowCount(header);
    if (width > kMaxDibSide || rows > kMaxDibSide) return nullptr;
    const std::size_t rowSize = DibRowSize(width, header.biBitCount);
    // Dividing keeps the product below from overflowing; the limit also lets it fit the 32-bit
    // biSizeImage.
    if (rowSize == 0 || rowSize > kMaxDibBytes / static_cast<std::size_t>(rows)) return nullptr;
    const std::size_t imageSize = rowSize * static_cast<std::size_t>(rows);

    DibMemory pixels = AllocateDibMemory(imageSize);
    if (!pixels) return nullptr;

    auto dib = std::make_unique<DibSection>();
    dib->header = header;
    dib->header.biSizeImage = static_cast<DWORD>(imageSize);
    dib->rowSize = rowSize;
    dib->imageSize = imageSize;
    if (header.biBitCount <= 8) {
        // The block may list fewer colours than the bit count allows; the
        // entries it does not list stay black.
        const std::size_t fullCount = std::size_t{1} << header.biBitCount;
        // For 4 bits, a biClrUsed of 5 reads 5 entries, while 0 and 300 both read 16; the caller's
        // block must hold that many.
        const std::size_t given = header.biClrUsed > 0 && header.biClrUsed < fullCount
                                      ? header.biClrUsed
                                      : fullCount;
        dib->colors.assign(fullCount, RGBQUAD{});
        for (std::size_t i = 0; i < given; ++i) dib->colors[i] = info->bmiColors[i];
    }
    dib->pixels = std::move(pixels);
    // The section still owns this memory, so the caller's pointer is valid only until
    // DeleteObject.
    if (bits != nullptr) *bits = dib->pixels.get();
    return dib.release();
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (gdiCreationFaults.Consume()) return nullptr;
    if (palette == nullptr || palette->palNumEntries == 0 ||
        palette->palNumEntries > kMaxPaletteEntries) {
        return nullptr;
    }
    auto result = std::make_unique<Palette>();
    result->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return result.release();
}
