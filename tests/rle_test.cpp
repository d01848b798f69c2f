/*
 * Checks the RLE8 and RLE4 decoders against hand-written streams and against a slow model that
 * writes one pixel at a time. Decode gives the real decoders a zeroed buffer, and ModelDecode
 * starts from the same zeros, so skipped pixels compare equal. The table tests hold both the
 * decoders and the model to the listed images, which grounds the model before it judges random
 * streams. RandomStream then supplies streams that may be cut short or run past the image, and
 * both sides must still produce the same bytes.
 */
#include "rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Pixel by pixel, the format's rules as written, with no care for speed: the
// decoders must agree with it on any stream.
Bytes ModelDecode(const Bytes& data, std::size_t imageSize, std::size_t rowSize, bool fourBit) {
    Bytes image(imageSize, 0);
    // Positions are counted in pixels, not bytes: a 4-bit image has two to a byte, so the row
    // length is doubled as well.
    const std::uint64_t units = fourBit ? imageSize * 2 : imageSize;
    const std::uint64_t rowUnits = fourBit ? rowSize * 2 : rowSize;
    std::uint64_t column = 0, row = 0;
    // The position is a single number across the whole image, so a column beyond the row's end
    // lands in the next row: row 0, column 5 with rows of 4 is byte 5. Positions past the buffer
    // are dropped, while the caller still advances.
    auto put = [&](std::uint64_t c, BYTE value) {
        const std::uint64_t pos = row * rowUnits + c;
        if (pos >= units) return;
        if (fourBit) {
            // An even position is the high nibble. The value is ORed in to keep its neighbour, so
            // a nibble written twice holds both values combined, while an 8-bit pixel holds the
            // last one written.
            image[pos / 2] |= static_cast<BYTE>((pos & 1) ? value : value << 4);
        } else {
            image[pos] = value;
        }
    };
    std::size_t p = 0;
    while (p + 2 <= data.size()) {
        const BYTE first = data[p], second = data[p + 1];
        p += 2;
        if (first > 0) {
            for (int k = 0; k < first; ++k)
                put(column + k, fourBit ? ((k % 2 == 0) ? second >> 4 : second & 0x0F) : second);
            column += first;
        } else if (second == 0) {
            // The next row is counted from row, not from where the last pixel landed. After a run
            // of 6 in rows of 4, this goes back to byte 4.
            column = 0;
            ++row;
        } else if (second == 1) {
            break;
        } else if (second == 2) {
            // A delta without both of its bytes ends the stream, and the position stays where it
            // was.
            if (p + 2 > data.size()) break;
            column += data[p];
            row += data[p + 1];
            p += 2;
        } else {
            // Nine 4-bit pixels take (9 + 1) / 2 = 5 bytes, and the pad to an even count makes 6,
            // so the next pair is read from the right place.
            const std::size_t bytes = fourBit ? (second + 1) / 2 : second;
            for (int k = 0; k < second; ++k) {
                const std::size_t at = p + (fourBit ? k / 2 : k);
                // The check is made per pixel, so those whose bytes are present are kept.
                if (at >= data.size()) return image;  // the stream ends inside the run
                put(column + k, fourBit ? ((k % 2 == 0) ? data[at] >> 4 : data[at] & 0x0F) : data[at]);
            }
            column += second;
            p += bytes + (bytes & 1);
        }
    }
    return image;
}

Bytes Decode(const Bytes& data, std::size_t imageSize, std::size_t rowSize, bool fourBit) {
    Bytes image(imageSize, 0);
    (fourBit ? DecodeRle4 : DecodeRle8)(data, image, rowSize);
    return image;
}

struct RleCase {
    const char* name;
    bool fourBit;
    std::size_t rowSize;
    std::size_t rows;
    Bytes stream;
    Bytes expected;  // the image buffer, bottom row first
};

void PrintTo(const RleCase& c, std::ostream* out) { *out << c.name; }

// In Rle8DeltaSkipsRightAndUp the first run leaves column 1, the delta adds 2 columns and 1 row,
// and the next pixel lands at 1 * 4 + 3 = byte 7.
const RleCase kRleCases[] = {
    {"Rle8RunGoesOnIntoTheNextRow", false, 4, 2, {6, 9, 0, 1}, {9, 9, 9, 9, 9, 9, 0, 0}},
    {"Rle8EndOfLineLeavesTheRestZero", false, 4, 2, {1, 5, 0, 0, 2, 6}, {5, 0, 0, 0, 6, 6, 0, 0}},
    {"Rle8DeltaSkipsRightAndUp", false, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2}, {1, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
    {"Rle8EndOfBitmapStops", false, 4, 1, {1, 1, 0, 1, 2, 2}, {1, 0, 0, 0}},
    {"Rle8OddAbsoluteRunIsPadded", false, 4, 1, {0, 3, 7, 8, 9, 0xEE, 1, 4}, {7, 8, 9, 4}},
    {"Rle8EvenAbsoluteRunHasNoPad", false, 4, 1, {0, 4, 1, 2, 3, 4}, {1, 2, 3, 4}},
    {"Rle8RunPastTheBufferIsClipped", false, 4, 1, {3, 1, 200, 2}, {1, 1, 1, 2}},
    {"Rle8DeltaPastTheBufferEndsWriting", false, 2, 2, {0, 2, 0, 5, 1, 7}, {0, 0, 0, 0}},
    {"Rle8AbsoluteRunCutByTheStreamKeepsItsStart", false, 4, 1, {0, 4, 1, 2}, {1, 2, 0, 0}},
    {"Rle8HalfAPairAtTheEndIsIgnored", false, 4, 1, {2, 3, 5}, {3, 3, 0, 0}},
    {"Rle8DeltaWithoutItsBytesEndsTheStream", false, 4, 1, {1, 1, 0, 2, 1}, {1, 0, 0, 0}},
    {"Rle8EmptyStreamLeavesZeros", false, 4, 1, {}, {0, 0, 0, 0}},
    {"Rle4RunAlternatesHighAndLowNibble", true, 4, 1, {5, 0x12}, {0x12, 0x12, 0x10, 0}},
    {"Rle4RunFromAnOddColumnStartsWithTheHighNibble", true, 4, 1, {1, 0x30, 4, 0x12}, {0x31, 0x21, 0x20, 0}},
    {"Rle4OddAbsoluteRunTakesTheHighNibbleOfItsLastByte", true, 4, 1, {0, 3, 0x45, 0x6F}, {0x45, 0x60, 0, 0}},
    {"Rle4AbsoluteRunFromAnOddColumn", true, 4, 1, {1, 0x70, 0, 4, 0x12, 0x34}, {0x71, 0x23, 0x40, 0}},
    {"Rle4AbsoluteRunOfFiveBytesIsPadded", true, 4, 1, {0, 9, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xEE, 1, 0xBB}, {0x12, 0x34, 0x56, 0x78}},
    {"Rle4RunGoesOnIntoTheNextRow", true, 1, 2, {3, 0xAB}, {0xAB, 0xA0}},
    {"Rle4RunPastTheBufferIsClipped", true, 1, 1, {200, 0xCD}, {0xCD}},
    {"Rle4DeltaKeepsNibblePositions", true, 2, 2, {0, 2, 1, 1, 2, 0x56}, {0, 0, 0x05, 0x60}},
};

class RleDecodeTest : public testing::TestWithParam<RleCase> {};

TEST_P(RleDecodeTest, GivesTheExpectedPixels) {
    const RleCase& c = GetParam();
    const Bytes got = Decode(c.stream, c.rowSize * c.rows, c.rowSize, c.fourBit);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(ModelDecode(c.stream, c.rowSize * c.rows, c.rowSize, c.fourBit), c.expected) << "the model";
}

INSTANTIATE_TEST_SUITE_P(Streams, RleDecodeTest, testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random streams of plausible and hostile pairs, long runs that take the
// block paths and short ones that do not, on buffers of odd sizes.
Bytes RandomStream(std::mt19937& random) {
    Bytes stream;
    const int pairs = std::uniform_int_distribution<int>(0, 40)(random);
    auto byte = [&](int lo, int hi) { return static_cast<BYTE>(std::uniform_int_distribution<int>(lo, hi)(random)); };
    for (int i = 0; i < pairs; ++i) {
        // Values 5 to 9 fall to the default, so about half the pairs are plain runs; an end of
        // bitmap comes up about once in ten.
        switch (byte(0, 9)) {
        case 0: stream.insert(stream.end(), {0, 0}); break;
        case 1: stream.insert(stream.end(), {0, 2, byte(0, 12), byte(0, 2)}); break;
        case 2: case 3: {
            // An absolute run starts at 3, because a second byte of 0, 1 or 2 is one of the
            // escapes above.
            const BYTE count = byte(3, 40);
            stream.insert(stream.end(), {0, count});
            // One byte per pixel and no pad: after an odd 8-bit run, or in a 4-bit stream, the
            // reader ends up elsewhere than the writer, and what follows is read as different
            // pairs.
            for (int k = 0; k < count; ++k) stream.push_back(byte(0, 255));
            break;
        }
        case 4: stream.insert(stream.end(), {0, 1}); break;
        default: stream.insert(stream.end(), {byte(1, 255), byte(0, 255)}); break;
        }
    }
    // Cut anywhere, so that streams end inside pairs and absolute runs too.
    if (!stream.empty() && byte(0, 2) == 0) stream.resize(std::uniform_int_distribution<std::size_t>(0, stream.size())(random));
    return stream;
}

TEST(RleDecode, AgreesWithThePixelByPixelRulesOnRandomStreams) {
    // The fixed seed makes a failure repeatable, and one generator feeds all the rounds, so a
    // given stream depends on the draws before it.
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        const bool fourBit = i % 2 == 1;
        const std::size_t rowSize = 4 * std::uniform_int_distribution<std::size_t>(1, 20)(random);
        const std::size_t rows = std::uniform_int_distribution<std::size_t>(1, 6)(random);
        // Buffers that end inside a row as well as on one.
        const std::size_t size = rowSize * rows - std::uniform_int_distribution<std::size_t>(0, 3)(random);
        const Bytes stream = RandomStream(random);
        const Bytes got = Decode(stream, size, rowSize, fourBit);
        const Bytes want = ModelDecode(stream, size, rowSize, fourBit);
        // Both buffers have the same size, so the search stays in range; if nothing differs, it
        // gives the buffer size.
        const auto differ = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
        ASSERT_EQ(got, want) << (fourBit ? "RLE4" : "RLE8") << " stream " << i << ", row size " << rowSize
                             << ", buffer " << size << ", first difference at byte " << differ << ", stream "
                             << testing::PrintToString(stream);
    }
}

}  // namespace
