#include "imaging/rle.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Escape codes: a pair whose first byte is 0 and whose second byte is one of these.
constexpr BYTE kEndOfLine = 0;
constexpr BYTE kEndOfBitmap = 1;
constexpr BYTE kDelta = 2;

// Pixel positions count in units of one pixel (a byte for RLE8, a nibble for
// RLE4) from the start of the buffer. They saturate at the buffer's end, so
// that no delta or run can overflow them.
std::size_t Advance(std::size_t from, std::size_t steps, std::size_t stride, std::size_t limit) {
    if (from >= limit) return limit;
    if (stride != 0 && steps > (limit - from) / stride) return limit;
    return std::min(from + steps * stride, limit);
}

struct Bytes8 {
    std::span<BYTE> image;

    std::size_t units() const { return image.size(); }
    static std::size_t BytesFor(std::size_t pixels) { return pixels; }
    static std::size_t PixelsIn(std::size_t bytes) { return bytes; }

    void Run(std::size_t pos, std::size_t count, BYTE value) {
        if (count > 0) std::memset(image.data() + pos, value, count);
    }
    void Absolute(std::size_t pos, std::size_t count, const BYTE* source) {
        if (count > 0) std::memcpy(image.data() + pos, source, count);
    }
};

struct Nibbles4 {
    std::span<BYTE> image;

    std::size_t units() const {
        return image.size() > std::numeric_limits<std::size_t>::max() / 2
                   ? std::numeric_limits<std::size_t>::max()
                   : image.size() * 2;
    }
    static std::size_t BytesFor(std::size_t pixels) { return (pixels + 1) / 2; }
    static std::size_t PixelsIn(std::size_t bytes) { return bytes * 2; }

    void Put(std::size_t pos, BYTE value) {
        image[pos / 2] |= static_cast<BYTE>((pos & 1) ? value : value << 4);
    }

    // Pixel k of the run takes the high nibble of value for even k, the low for odd k.
    void Run(std::size_t pos, std::size_t count, BYTE value) {
        if (count == 0) return;
        const std::size_t end = pos + count;
        const bool startsOnLowNibble = (pos & 1) != 0;
        if (startsOnLowNibble) Put(pos++, value >> 4);
        // pos is even now: a whole byte holds two consecutive run pixels,
        // which are swapped when the run began on a low nibble.
        const BYTE pair =
            startsOnLowNibble ? static_cast<BYTE>((value << 4) | (value >> 4)) : value;
        for (; pos + 1 < end; pos += 2) image[pos / 2] |= pair;
        if (pos < end) image[pos / 2] |= static_cast<BYTE>(pair & 0xF0);
    }

    void Absolute(std::size_t pos, std::size_t count, const BYTE* source) {
        std::size_t k = 0;
        if ((pos & 1) == 0) {
            for (; k + 1 < count; k += 2) image[(pos + k) / 2] |= source[k / 2];
        }
        for (; k < count; ++k) {
            const BYTE packed = source[k / 2];
            Put(pos + k, (k & 1) ? (packed & 0x0F) : (packed >> 4));
        }
    }
};

template <class Pixels>
void Decode(std::span<const BYTE> data, Pixels out, std::size_t rowSize, std::size_t unitsPerByte) {
    const std::size_t limit = out.units();
    const std::size_t n = data.size();
    const std::size_t rowUnits = Advance(0, rowSize, unitsPerByte, limit);
    std::size_t rowStart = 0;  // units before the current row
    std::size_t column = 0;    // units into the current row
    std::size_t p = 0;

    // Rows only move up: once the current row starts beyond the buffer,
    // nothing more can be written.
    while (rowStart < limit && n - p >= 2) {
        const BYTE first = data[p];
        const BYTE second = data[p + 1];
        p += 2;
        const std::size_t pos = Advance(rowStart, column, 1, limit);
        if (first > 0) {
            out.Run(pos, std::min<std::size_t>(first, limit - pos), second);
            column = Advance(column, first, 1, limit);
            continue;
        }
        switch (second) {
        case kEndOfLine:
            column = 0;
            rowStart = Advance(rowStart, 1, rowUnits, limit);
            break;
        case kEndOfBitmap:
            return;
        case kDelta:
            if (n - p < 2) return;
            column = Advance(column, data[p], 1, limit);
            rowStart = Advance(rowStart, data[p + 1], rowUnits, limit);
            p += 2;
            break;
        default: {
            const std::size_t bytes = Pixels::BytesFor(second);
            const std::size_t delivered = std::min(bytes, n - p);
            const std::size_t pixels = std::min<std::size_t>(second, Pixels::PixelsIn(delivered));
            out.Absolute(pos, std::min(pixels, limit - pos), data.data() + p);
            if (delivered < bytes) return;
            column = Advance(column, second, 1, limit);
            // Absolute runs are padded to an even number of bytes.
            p = std::min(p + bytes + (bytes & 1), n);
            break;
        }
        }
    }
}

}  // namespace

void DecodeRle8(std::span<const BYTE> data, std::span<BYTE> image, std::size_t rowSize) {
    Decode(data, Bytes8{image}, rowSize, 1);
}

void DecodeRle4(std::span<const BYTE> data, std::span<BYTE> image, std::size_t rowSize) {
    Decode(data, Nibbles4{image}, rowSize, 2);
}
