/*
 * Works out how many bytes a clock face takes and the largest zoom at which it stays within a
 * fixed budget. FaceMemoryBytes adds up the images in saturating arithmetic, so a size too large
 * to count becomes the largest value and fails the comparison with the budget. The two zoom
 * searches call it once per per cent, from the wanted zoom downwards. PictureFileFitsMemoryBudget
 * feeds the search with the size a file's headers claim, before any pixels are read.
 */
#include "FaceMemory.h"

#include "bmp_types.h"
#include "file.h"
#include "gdi.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kBytesPer32BitPixel = 4;
// Held at the window's device size whatever the scale: the ground, the frame,
// what the screen shows, the backing store, and a new ground while the old
// one and its frame are still there.
constexpr std::uint64_t kDeviceImagesAtAnyScale = 5;

std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kUnbounded : product;
}

std::uint64_t Plus(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kUnbounded : sum;
}

// A logical length in device pixels, rounded as Qt sizes a native window.
std::uint64_t DeviceLength(std::uint64_t logical, double scale) {
    const double device = std::round(static_cast<double>(logical) * scale);
    // Written as a negated test so that NaN is caught as well as infinity: converting either, or a
    // value out of range, to an integer is undefined.
    if (!(device < 0x1p63)) return kUnbounded;
    return static_cast<std::uint64_t>(device);
}

bool ReadExactly(platform::ReadOnlyFile& file, void* buffer, std::size_t count) {
    std::size_t got = 0;
    return file.Read(buffer, count, got) && got == count;
}

// The face's pixels over the picture's at a zoom: the screen's ratio, times
// the zoom (exactly the screen's at 100).
double ZoomedRatio(double devicePixelRatio, int scalePercent) {
    return scalePercent == 100 ? devicePixelRatio : devicePixelRatio * scalePercent / 100.0;
}

}  // namespace

std::uint64_t FaceMemoryBytes(long long width, long long rows, unsigned bitCount, double devicePixelRatio) {
    // Tested before the size, so a ratio of zero, below zero or NaN gives the largest value even
    // for an empty picture.
    if (!(devicePixelRatio > 0)) return kUnbounded;
    const std::uint64_t w = width > 0 ? static_cast<std::uint64_t>(width) : 0;
    const std::uint64_t h = rows > 0 ? static_cast<std::uint64_t>(rows) : 0;
    if (w == 0 || h == 0) return 0;

    const std::size_t rowSize = DibRowSize(width, bitCount);
    // The width is above zero here, so a row size of 0 is no usable answer and must not count as a
    // picture that costs nothing.
    const std::uint64_t pixelMemory = rowSize == 0 ? kUnbounded : Times(rowSize, h);
    const std::uint64_t picture = Times(Times(w, h), kBytesPer32BitPixel);

    const std::uint64_t deviceWidth = DeviceLength(w, devicePixelRatio);
    const std::uint64_t deviceHeight = DeviceLength(h, devicePixelRatio);
    // A 100 x 100 picture at ratio 1 needs 5 device images of 40,000 bytes; at 1.5 the window is
    // 150 x 150 and it needs 6 of 90,000.
    const bool spread = deviceWidth != w || deviceHeight != h;
    const std::uint64_t deviceImages = kDeviceImagesAtAnyScale + (spread ? 1 : 0);
    const std::uint64_t device =
        Times(Times(Times(deviceWidth, deviceHeight), kBytesPer32BitPixel), deviceImages);

    return Plus(Plus(pixelMemory, picture), device);
}

bool FaceFitsMemoryBudget(long long width, long long height, unsigned bitCount, double devicePixelRatio) {
    if (height == std::numeric_limits<long long>::min()) return false;  // no row count to negate
    const long long rows = height < 0 ? -height : height;
    return FaceMemoryBytes(width, rows, bitCount, devicePixelRatio) <= kFaceMemoryBudget;
}

int ScaleWithinBudget(long long width, long long height, unsigned bitCount, double devicePixelRatio,
                      int scalePercent) {
    // A wanted 150 tries 150 down to 100, a wanted 80 tries 80 alone. Zero or less makes the ratio
    // not positive, which never fits, so the result is 0.
    const int least = std::min(scalePercent, 100);
    for (int percent = scalePercent; percent >= least; --percent)
        if (FaceFitsMemoryBudget(width, height, bitCount, ZoomedRatio(devicePixelRatio, percent))) return percent;
    return 0;
}

std::optional<PictureSize> ReadPictureSize(const char* fileName) {
    std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(fileName);
    if (!file) return std::nullopt;
    BITMAPFILEHEADER fileHeader{};
    BITMAPINFOHEADER header{};
    // The info header is read from where the file header ended, so the order of the reads matters;
    // a short read fails like an unreadable file.
    if (!file->Seek(0) || !ReadExactly(*file, &fileHeader, sizeof fileHeader) ||
        fileHeader.bfType != kBmpSignature || !ReadExactly(*file, &header, sizeof header)) {
        return std::nullopt;
    }
    return PictureSize{header.biWidth, header.biHeight, header.biBitCount};
}

bool PictureFileFitsMemoryBudget(const char* fileName, double devicePixelRatio, int scalePercent) {
    const std::optional<PictureSize> size = ReadPictureSize(fileName);
    // What the reader refuses anyway is left to it, for its own error code.
    if (!size || !IsBmpBitCount(size->bitCount)) return true;
    return ScaleWithinBudget(size->width, size->height, size->bitCount, devicePixelRatio, scalePercent) != 0;
}

int ScaleWithinBudgetBeside(long long width, long long height, unsigned bitCount, double devicePixelRatio,
                            int scalePercent, std::uint64_t heldBytes) {
    // Keeps the unsigned subtraction below from wrapping round to a huge allowance. With 56 MiB
    // held, the face may take 200 MiB.
    if (heldBytes >= kFaceMemoryBudget) return 0;
    const int least = std::min(scalePercent, 100);
    for (int percent = scalePercent; percent >= least; --percent)
        if (FaceMemoryBytes(width, height, bitCount, ZoomedRatio(devicePixelRatio, percent)) <=
            kFaceMemoryBudget - heldBytes)
            return percent;
    return 0;
}
