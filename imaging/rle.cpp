#include "rle.h"

#include <algorithm>
#include <cstdint>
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
std::size_t Add(std::size_t from, std::size_t steps, std::size_t limit) {
    return steps >= limit - from ? limit : from + steps;  // from <= limit
}

std::size_t AddRows(std::size_t from, std::size_t rows, std::size_t rowUnits, std::size_t limit) {
    if (rowUnits != 0 && rows > (limit - from) / rowUnits) return limit;
    return Add(from, rows * rowUnits, limit);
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

// A run that goes on into the next row and an end of line after it bring
// the decoder back over pixels it has written, so RLE4 pixels are ORed in,
// never stored. These OR eight bytes at a time.
void OrFill(BYTE* out, std::size_t count, BYTE value) {
    const std::uint64_t pattern = 0x0101010101010101u * value;
    for (; count >= 8; count -= 8, out += 8) {
        std::uint64_t word;
        std::memcpy(&word, out, 8);
        word |= pattern;
        std::memcpy(out, &word, 8);
    }
    for (; count > 0; --count) *out++ |= value;
}

void OrCopy(BYTE* out, const BYTE* source, std::size_t count) {
    for (; count >= 8; count -= 8, out += 8, source += 8) {
        std::uint64_t word, add;
        std::memcpy(&word, out, 8);
        std::memcpy(&add, source, 8);
        word |= add;
        std::memcpy(out, &word, 8);
    }
    for (; count > 0; --count) *out++ |= *source++;
}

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
        const std::size_t pairs = (end - pos) / 2;
        OrFill(image.data() + pos / 2, pairs, pair);
        pos += 2 * pairs;
        if (pos < end) image[pos / 2] |= static_cast<BYTE>(pair & 0xF0);
    }

    void Absolute(std::size_t pos, std::size_t count, const BYTE* source) {
        std::size_t k = 0;
        if ((pos & 1) == 0) {
            const std::size_t pairs = count / 2;
            OrCopy(image.data() + pos / 2, source, pairs);
            k = 2 * pairs;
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
    const BYTE* const stream = data.data();
    const std::size_t n = data.size();
    const std::size_t rowUnits = AddRows(0, rowSize, unitsPerByte, limit);
    std::size_t rowStart = 0;  // units before the current row
    std::size_t pos = 0;       // rowStart plus the column, saturated
    std::size_t p = 0;

    // Rows only move up: once the current row starts beyond the buffer,
    // nothing more can be written.
    while (rowStart < limit && n - p >= 2) {
        const BYTE first = stream[p];
        const BYTE second = stream[p + 1];
        p += 2;
        if (first > 0) {
            const std::size_t count = std::min<std::size_t>(first, limit - pos);
            out.Run(pos, count, second);
            pos += count;
            continue;
        }
        switch (second) {
        case kEndOfLine:
            rowStart = Add(rowStart, rowUnits, limit);
            pos = rowStart;
            break;
        case kEndOfBitmap:
            return;
        case kDelta: {
            if (n - p < 2) return;
            const BYTE right = stream[p];
            const BYTE up = stream[p + 1];
            p += 2;
            rowStart = AddRows(rowStart, up, rowUnits, limit);
            pos = Add(AddRows(pos, up, rowUnits, limit), right, limit);
            break;
        }
        default: {
            const std::size_t bytes = Pixels::BytesFor(second);
            const std::size_t delivered = std::min(bytes, n - p);
            const std::size_t pixels = std::min<std::size_t>(second, Pixels::PixelsIn(delivered));
            out.Absolute(pos, std::min(pixels, limit - pos), stream + p);
            if (delivered < bytes) return;
            pos = Add(pos, second, limit);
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
