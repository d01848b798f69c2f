/*
 * Checks reading single pixels from a bitmap in memory, copying its pixel array, and building a
 * region from the pixels that differ from a transparent value. TestDib supplies the header and
 * pixels for all of these. GetDibPixel is tested first against bytes written out by hand, because
 * later tests use it to pick the transparent value and, for random pictures, to work out the
 * expected mask. Allocation failures are switched on inside single tests and reset in TearDown, so
 * they do not carry over to the next test.
 */
#include "dib_pixels.h"
#include "little_endian.h"
#include "memory.h"
#include "region_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using platform::GdiPtr;
using region_model::Describe;
using region_model::IsCanonical;
using Rects = std::vector<RECT>;

namespace {

// A header block and pixel array in memory, laid out as the reader hands
// them over: biSizeImage is the row size times the number of rows.
class TestDib {
public:
    // The block has room for 256 colours whatever the bit count, and starts zeroed. Given memory
    // is taken as it is, without a check of its size, so a caller that passes some must match
    // biSizeImage.
    TestDib(int width, int height, int bitCount, std::vector<BYTE> memory = {})
        : block_(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) {
        BITMAPINFOHEADER& h = header();
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bitCount);
        // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, and (72 +
        // 31) / 32 = 3 units, or 12 bytes.
        rowSize_ = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
        // A negative height marks a top-down picture, so the row count is its magnitude.
        rows_ = height < 0 ? -height : height;
        h.biSizeImage = static_cast<DWORD>(rowSize_ * rows_);
        pixels_ = memory.empty() ? std::vector<BYTE>(h.biSizeImage) : std::move(memory);
    }

    // The pointers are worked out from the vectors on each call rather than stored, so a TestDib
    // can be returned by value.
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(block_.data()); }
    BITMAPINFOHEADER& header() { return info()->bmiHeader; }
    RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(block_.data() + sizeof(BITMAPINFOHEADER)); }
    BYTE* bits() { return pixels_.data(); }
    std::vector<BYTE>& memory() { return pixels_; }

    // Pixel (x, y), y from the top, written as GetDibPixel reads it: a colour
    // index for 1, 4 and 8 bits, the 16-bit word, or 0xRRGGBB for 24 and 32.
    void Set(int x, int y, int value) {
        // Direction and bit count come from the header, but the row size and count are those of
        // construction, so pixels have to be set before a test alters the header. Positions are
        // not checked.
        const bool topDown = header().biHeight < 0;
        BYTE* row = pixels_.data() + (topDown ? y : rows_ - 1 - y) * rowSize_;
        switch (header().biBitCount) {
        // The leftmost pixel is the highest bit. For x = 9 the byte is row[1] and the bit is 0x80
        // >> 1 = 0x40; the other seven bits are kept.
        case 1: row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((value & 1) << (7 - x % 8))); break;
        case 4: {
            // Even columns use the high nibble and odd columns the low one, and the neighbour
            // sharing the byte is preserved.
            const int shift = x % 2 == 0 ? 4 : 0;
            row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0x0F << shift)) | ((value & 0x0F) << shift));
            break;
        }
        case 8: row[x] = static_cast<BYTE>(value); break;
        case 16: platform::le::Store16(row + 2 * x, static_cast<std::uint16_t>(value)); break;
        // 24 and 32 bits differ just in their stride of 3 or 4 bytes. Three bytes are written
        // either way, so the fourth byte of a 32-bit pixel keeps what it held.
        default: platform::le::Store24(row + x * (header().biBitCount / 8), static_cast<std::uint32_t>(value));
        }
    }

    // Padding bytes at the end of a row are not touched.
    void Fill(int value) {
        for (int y = 0; y < rows_; ++y)
            for (int x = 0; x < header().biWidth; ++x) Set(x, y, value);
    }

private:
    std::vector<BYTE> block_;
    std::vector<BYTE> pixels_;
    // Bytes from one row to the next, padding included.
    std::size_t rowSize_ = 0;
    // Number of rows, positive for top-down pictures too.
    int rows_ = 0;
};

// ---------------------------------------------------------------------------
// GetDibPixel on memory laid out by hand, so that a fault in row or column
// addressing cannot hide behind the same fault in a helper.

struct Probe {
    // For 1 and 4 bits the expected value is the pixel's bits where they lie in their byte, not
    // shifted down: the high nibble of 0xAB is expected as 0xA0, the low one as 0x0B.
    int x, y, expected;
};

struct PixelCase {
    const char* name;
    int width, height, bitCount;
    std::vector<BYTE> memory;  // bottom row first for a positive height
    std::vector<Probe> probes;
};

// Both tests below run on each PixelCase, so every layout is checked inside and outside its
// bounds.
class GetDibPixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(GetDibPixelTest, ReadsTheRawValue) {
    const PixelCase& c = GetParam();
    TestDib dib(c.width, c.height, c.bitCount, c.memory);
    // Stops the test before any read if a hand-written array has the wrong length, since the
    // constructor accepts any.
    ASSERT_EQ(dib.memory().size(), dib.header().biSizeImage) << "the case's memory is not one full array";
    for (const Probe& p : c.probes)
        EXPECT_EQ(GetDibPixel(dib.info(), dib.bits(), p.x, p.y), p.expected) << "pixel (" << p.x << ", " << p.y << ")";
}

TEST_P(GetDibPixelTest, ReportsEveryPositionOutsideAsMinusOne) {
    const PixelCase& c = GetParam();
    TestDib dib(c.width, c.height, c.bitCount, c.memory);
    const int rows = c.height < 0 ? -c.height : c.height;
    // The first column and row past each edge, plus extreme coordinates that would wrap round if
    // multiplied into an offset before the range check.
    const Probe outside[] = {{-1, 0, -1}, {0, -1, -1}, {c.width, 0, -1}, {0, rows, -1},
                             {c.width, rows, -1}, {INT_MIN, 0, -1}, {0, INT_MAX, -1}};
    for (const Probe& p : outside)
        EXPECT_EQ(GetDibPixel(dib.info(), dib.bits(), p.x, p.y), -1) << "pixel (" << p.x << ", " << p.y << ")";
}

// The 0xEE bytes in the 8-bit case are row padding: no probe expects them, so a row size without
// rounding shows up as a wrong value.
INSTANTIATE_TEST_SUITE_P(
    BitCounts, GetDibPixelTest,
    testing::Values(
        // Top row A5 C0: bits 1010 0101 1100 0000; each set bit keeps its place.
        PixelCase{"OneBitCrossingAByte", 10, 2, 1,
                  {0x00, 0x00, 0x00, 0x00, 0xA5, 0xC0, 0x00, 0x00},
                  {{0, 0, 0x80}, {1, 0, 0}, {2, 0, 0x20}, {5, 0, 0x04}, {7, 0, 0x01}, {8, 0, 0x80}, {9, 0, 0x40},
                   {0, 1, 0}, {9, 1, 0}}},
        PixelCase{"FourBitsHighNibbleFirst", 3, 2, 4,
                  {0x12, 0x30, 0x00, 0x00, 0xAB, 0xC0, 0x00, 0x00},
                  {{0, 0, 0xA0}, {1, 0, 0x0B}, {2, 0, 0xC0}, {0, 1, 0x10}, {1, 1, 0x02}, {2, 1, 0x30}}},
        PixelCase{"EightBitsWithRowPadding", 3, 2, 8,
                  {7, 8, 9, 0xEE, 1, 2, 255, 0xEE},
                  {{0, 0, 1}, {1, 0, 2}, {2, 0, 255}, {0, 1, 7}, {2, 1, 9}}},
        PixelCase{"SixteenBitsLittleEndian", 2, 2, 16,
                  {0x34, 0x12, 0xFF, 0xFF, 0x01, 0x80, 0x00, 0x7C},
                  {{0, 0, 0x8001}, {1, 0, 0x7C00}, {0, 1, 0x1234}, {1, 1, 0xFFFF}}},
        // Blue at 3x, red at 3x + 2 ends up in bits 16 to 23.
        PixelCase{"TwentyFourBitsBlueLowRedHigh", 2, 2, 24,
                  {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00,
                   0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC, 0x00, 0x00},
                  {{0, 0, 0x332211}, {1, 0, 0xCCBBAA}, {0, 1, 0x030201}, {1, 1, 0x060504}}},
        PixelCase{"ThirtyTwoBitsIgnoreTheFourthByte", 2, 1, 32,
                  {0x11, 0x22, 0x33, 0xFF, 0xAA, 0xBB, 0xCC, 0x80},
                  {{0, 0, 0x332211}, {1, 0, 0xCCBBAA}}},
        PixelCase{"TopDownFirstMemoryRowIsTop", 2, -2, 8,
                  {1, 2, 0, 0, 3, 4, 0, 0},
                  {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadHeaderCase {
    const char* name;
    void (*spoil)(BITMAPINFOHEADER&);
};

// Each case changes one header field of a picture that is otherwise valid, so a refusal can be
// traced to that field.
class BadHeaderTest : public region_model::LeakChecked<testing::TestWithParam<BadHeaderCase>> {};

// A header that claims more pixels than the array holds must not lead to a
// read outside it, whatever the caller passes in.
TEST_P(BadHeaderTest, NeitherLooksUpNorBuildsARegion) {
    // Four pixels of 8 bits fill a 4-byte row exactly, so the array is 16 bytes with no padding to
    // hide an overrun.
    TestDib dib(4, 4, 8);
    dib.Fill(5);
    // Spoiled last, because Fill goes by the header's width and bit count. The pixel memory itself
    // stays at 16 bytes.
    GetParam().spoil(dib.header());
    // These positions all lie inside the picture as built, so -1 has to come from the header being
    // refused.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetDibPixel(dib.info(), dib.bits(), x, y), -1);
    // The pixels hold 5 and the transparent value is 0, so a build that went ahead would give a
    // full region instead of null.
    EXPECT_EQ(CreateRegionFromDib(dib.info(), dib.bits(), 0), nullptr);
}

// Width 5 needs rows of 8 bytes, 32 in all, and height 5 needs 20, both more than the 16 there
// are. Two bits per pixel would fit, so that case depends on the bit count being refused.
// INT32_MIN has no positive int counterpart, and INT32_MAX columns times 8 bits overflow 32-bit
// arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeaderTest,
    testing::Values(BadHeaderCase{"ImageSizeOneByteShort", [](BITMAPINFOHEADER& h) { h.biSizeImage -= 1; }},
                    BadHeaderCase{"ImageSizeZero", [](BITMAPINFOHEADER& h) { h.biSizeImage = 0; }},
                    BadHeaderCase{"WiderThanTheArray", [](BITMAPINFOHEADER& h) { h.biWidth = 5; }},
                    BadHeaderCase{"TallerThanTheArray", [](BITMAPINFOHEADER& h) { h.biHeight = 5; }},
                    BadHeaderCase{"ZeroWidth", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
                    BadHeaderCase{"NegativeWidth", [](BITMAPINFOHEADER& h) { h.biWidth = -4; }},
                    BadHeaderCase{"ZeroHeight", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
                    BadHeaderCase{"MostNegativeHeight", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
                    BadHeaderCase{"HugeWidth", [](BITMAPINFOHEADER& h) { h.biWidth = INT32_MAX; }},
                    BadHeaderCase{"TwoBitsPerPixel", [](BITMAPINFOHEADER& h) { h.biBitCount = 2; }},
                    BadHeaderCase{"ZeroBitsPerPixel", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetDibPixel, NullHeaderOrPixelsGiveMinusOne) {
    TestDib dib(2, 2, 8);
    EXPECT_EQ(GetDibPixel(nullptr, dib.bits(), 0, 0), -1);
    EXPECT_EQ(GetDibPixel(dib.info(), nullptr, 0, 0), -1);
}

// ---------------------------------------------------------------------------

class CopyDibBitsTest : public testing::Test {
protected:
    // Clears a requested failure that the test did not use up, so it cannot strike a later test.
    void TearDown() override { platform::FailNextFixedAllocations(0); }
};

TEST_F(CopyDibBitsTest, CopiesTheWholeArrayIntoItsOwnBlock) {
    TestDib dib(3, 3, 24);
    // The array is 3 rows of 12 bytes, and i * 7 + 1 runs from 1 to 246 without wrapping. All 36
    // bytes differ, padding included, so a shifted or short copy is noticed.
    for (std::size_t i = 0; i < dib.memory().size(); ++i) dib.memory()[i] = static_cast<BYTE>(i * 7 + 1);
    unsigned char* copy = nullptr;
    ASSERT_TRUE(CopyDibBits(dib.info(), dib.bits(), &copy));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, dib.bits());
    EXPECT_EQ(std::memcmp(copy, dib.bits(), dib.header().biSizeImage), 0);
    // Changing the source after the copy tells a separate block from a second pointer to the same
    // pixels.
    dib.memory()[0] ^= 0xFF;
    EXPECT_NE(copy[0], dib.memory()[0]) << "the copy shares memory with the picture";
    // The caller owns the copy and has to release it with the function that matches its
    // allocation.
    platform::FreeFixedBlock(copy);
}

TEST_F(CopyDibBitsTest, FailedAllocationLeavesTheOutParameterAlone) {
    TestDib dib(3, 3, 8);
    unsigned char sentinel = 0;
    // Pointing at a real object rather than null shows whether a failed call overwrites the
    // pointer, even with null.
    unsigned char* copy = &sentinel;
    platform::FailNextFixedAllocations(1);
    EXPECT_FALSE(CopyDibBits(dib.info(), dib.bits(), &copy));
    EXPECT_EQ(copy, &sentinel);
}

TEST_F(CopyDibBitsTest, NullArgumentsAreRefused) {
    TestDib dib(1, 1, 8);
    unsigned char* copy = nullptr;
    EXPECT_FALSE(CopyDibBits(nullptr, dib.bits(), &copy));
    EXPECT_FALSE(CopyDibBits(dib.info(), nullptr, &copy));
    EXPECT_FALSE(CopyDibBits(dib.info(), dib.bits(), nullptr));
    EXPECT_EQ(copy, nullptr);
}

// ---------------------------------------------------------------------------
// CreateRegionFromDib on small pictures drawn with rows of characters:
// '.' is the transparent value, letters stand for other values.

struct ShapeCase {
    const char* name;
    int bitCount;
    std::vector<std::string> rows;  // top row first
    // In the order the region must hold them, top to bottom and then left to right, since the
    // vectors are compared whole. Right and bottom are exclusive: the pixel at (2, 1) is {2, 1, 3,
    // 2}.
    Rects expected;
};

// The transparent value is not zero, so untouched zero bytes do not pass for it. Letters count up
// from it in every byte: 'A' is 4 at 8 bits, 0x7D20 at 16 and 0x112131 at 24 or 32.
int ValueOf(char c, int bitCount) {
    if (c == '.') return bitCount == 8 ? 3 : bitCount == 16 ? 0x7C1F : 0x102030;
    const int n = c - 'A' + 1;
    return bitCount == 8 ? 3 + n : bitCount == 16 ? 0x7C1F + n * 0x0101 : 0x102030 + n * 0x010101;
}

// The first row sets the width, so there must be at least one row and none may be longer than it.
TestDib Picture(const std::vector<std::string>& rows, int bitCount, bool topDown = false) {
    const int height = static_cast<int>(rows.size());
    TestDib dib(static_cast<int>(rows[0].size()), topDown ? -height : height, bitCount);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) dib.Set(x, y, ValueOf(rows[y][x], bitCount));
    return dib;
}

class ShapeTest : public region_model::LeakChecked<testing::TestWithParam<ShapeCase>> {};

TEST_P(ShapeTest, CutsOutExactlyTheTransparentPixels) {
    const ShapeCase& c = GetParam();
    // Expected rectangles count y from the top, so both memory orders must give the same result.
    for (bool topDown : {false, true}) {
        TestDib dib = Picture(c.rows, c.bitCount, topDown);
        // Taken from the top-left pixel and not from '.', so a picture that starts with a letter
        // has that letter cut out.
        const int transparent = GetDibPixel(dib.info(), dib.bits(), 0, 0);
        GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), transparent));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->rects, c.expected) << (topDown ? "top-down: " : "bottom-up: ") << Describe(region->rects);
    }
}

// Equal runs in successive rows join into one rectangle, as with {1, 1, 3, 4} for three rows,
// whichever letters they contain. Rows whose runs differ stay apart, so the ring with a hole needs
// four rectangles. A picture of one colour gives a region without rectangles, not null.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    testing::Values(
        ShapeCase{"SingleColourIsEmpty", 8, {"....", "....", "...."}, {}},
        ShapeCase{"OnePixelIsOneByOne", 24, {"....", "..A.", "...."}, {{2, 1, 3, 2}}},
        ShapeCase{"RunToTheRightEdgeEndsAtWidth", 8, {".....", "..AAB"}, {{2, 1, 5, 2}}},
        ShapeCase{"FullRowIsOneRectangle", 24, {"....", "ABCD", "...."}, {{0, 1, 4, 2}}},
        ShapeCase{"TopLeftIsAlwaysCut", 16, {".AAA", "AAAA"}, {{1, 0, 4, 1}, {0, 1, 4, 2}}},
        ShapeCase{"SameRunsDownRowsMakeOneRectangle", 8, {"......", ".AB.C.", ".BA.C.", ".AA.C.", "......"},
                  {{1, 1, 3, 4}, {4, 1, 5, 4}}},
        ShapeCase{"HoleInsideIsCut", 24, {".....", ".AAA.", ".A.A.", ".AAA.", "....."},
                  {{1, 1, 4, 2}, {1, 2, 2, 3}, {3, 2, 4, 3}, {1, 3, 4, 4}}},
        ShapeCase{"TransparentIsWhateverTheTopLeftHolds", 32, {"A.A.A", "....."},
                  {{1, 0, 2, 1}, {3, 0, 4, 1}, {0, 1, 5, 2}}},
        ShapeCase{"DiamondOneBandPerRow", 8, {"..A..", ".AAA.", "AAAAA", ".AAA.", "..A.."},
                  {{2, 0, 3, 1}, {1, 1, 4, 2}, {0, 2, 5, 3}, {1, 3, 4, 4}, {2, 4, 3, 5}}},
        ShapeCase{"OneColumnWide", 24, {".", "A", "A", ".", "B"}, {{0, 1, 1, 3}, {0, 4, 1, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

class RegionFromDibTest : public region_model::LeakChecked<> {
protected:
    // The failure count is reset first, then the base class does its own teardown, which this
    // override would otherwise replace.
    void TearDown() override {
        platform::FailNextFixedAllocations(0);
        LeakChecked::TearDown();
    }
};

TEST_F(RegionFromDibTest, OneAndFourBitPicturesGiveNoRegion) {
    for (int bitCount : {1, 4}) {
        TestDib dib(9, 3, bitCount);
        // One pixel differs from the rest, so the null result is not due to a picture with nothing
        // to show.
        dib.Set(4, 1, 1);
        const int transparent = GetDibPixel(dib.info(), dib.bits(), 0, 0);
        EXPECT_EQ(CreateRegionFromDib(dib.info(), dib.bits(), transparent), nullptr) << bitCount << " bits";
    }
}

TEST_F(RegionFromDibTest, EightBitsCompareIndicesNotColours) {
    TestDib dib(3, 1, 8);
    RGBQUAD* colors = dib.colors();
    colors[0] = {10, 20, 30, 0};
    colors[1] = colors[0];  // index 1 shows the same colour as index 0
    dib.Set(0, 0, 0);
    dib.Set(1, 0, 1);
    dib.Set(2, 0, 0);
    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), 0));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rects, (Rects{{1, 0, 2, 1}}));
}

// Each of these values has 0xFF as its low byte, the same as the pixels. A comparison cut down to
// a byte would match them all and leave the region empty instead of full.
TEST_F(RegionFromDibTest, EightBitsNeverMatchAValueOutsideAByte) {
    TestDib dib(3, 2, 8);
    dib.Fill(0xFF);
    for (int transparent : {-1, 0x1FF, 0xFFFF}) {
        GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), transparent));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->rects, (Rects{{0, 0, 3, 2}})) << "transparent " << transparent;
    }
}

// The three altered pixels are neighbours, so missing a difference in any one channel would
// shorten or split the single expected rectangle.
TEST_F(RegionFromDibTest, ColourOneStepOffStaysVisible) {
    for (int bitCount : {24, 32}) {
        TestDib dib(4, 1, bitCount);
        dib.Set(0, 0, 0x102030);
        dib.Set(1, 0, 0x102031);  // blue one step off
        dib.Set(2, 0, 0x102130);  // green
        dib.Set(3, 0, 0x112030);  // red
        GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), 0x102030));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->rects, (Rects{{1, 0, 4, 1}})) << bitCount << " bits";
    }
}

TEST_F(RegionFromDibTest, SixteenBitsCompareBothBytes) {
    TestDib dib(4, 1, 16);
    dib.Set(0, 0, 0x1234);
    dib.Set(1, 0, 0x1235);
    // 0x1235 differs from the transparent value in the low byte and 0x1334 in the high byte, so
    // comparing one byte alone would lose one of them.
    dib.Set(2, 0, 0x1334);
    dib.Set(3, 0, 0x1234);
    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), 0x1234));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rects, (Rects{{1, 0, 3, 1}}));
}

TEST_F(RegionFromDibTest, ThirtyTwoBitsIgnoreTheFourthByte) {
    // The first two pixels differ just in their fourth byte and must both be cut; the third has
    // blue 0x31 instead of 0x30 and stays.
    TestDib dib(3, 1, 32, {0x30, 0x20, 0x10, 0x00, 0x30, 0x20, 0x10, 0xFF, 0x31, 0x20, 0x10, 0x00});
    const int transparent = GetDibPixel(dib.info(), dib.bits(), 0, 0);
    EXPECT_EQ(transparent, 0x102030);
    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), transparent));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rects, (Rects{{2, 0, 3, 1}}));
}

TEST_F(RegionFromDibTest, TopDownPictureKeepsItsOutlineTheRightWayUp) {
    // The fourth byte of each row is padding. Read bottom-up, the full row would land at y = 0
    // instead of y = 2.
    TestDib dib(3, -3, 8, {0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0});  // memory row 0 is the top
    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), 0));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rects, (Rects{{1, 0, 2, 1}, {0, 2, 3, 3}}));
}

TEST_F(RegionFromDibTest, FailedCopyGivesNoRegionAndLeaksNothing) {
    TestDib dib(4, 4, 24);
    dib.Set(1, 1, 0xFFFFFF);
    // One failure is requested and the first build uses it up, so the second build on the same
    // picture has to succeed.
    platform::FailNextFixedAllocations(1);
    EXPECT_EQ(CreateRegionFromDib(dib.info(), dib.bits(), 0), nullptr);
    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), 0));
    ASSERT_NE(region, nullptr) << "the next build failed too";
    EXPECT_EQ(region->rects, (Rects{{1, 1, 2, 2}}));
}

TEST_F(RegionFromDibTest, NullHeaderOrPixelsGiveNoRegion) {
    TestDib dib(2, 2, 8);
    EXPECT_EQ(CreateRegionFromDib(nullptr, dib.bits(), 0), nullptr);
    EXPECT_EQ(CreateRegionFromDib(dib.info(), nullptr, 0), nullptr);
}

// ---------------------------------------------------------------------------
// Random pictures against a mask built pixel by pixel with GetDibPixel.

struct RandomCase {
    int bitCount;
    bool topDown;
    unsigned seed;
};

class RandomPictureTest : public region_model::LeakChecked<testing::TestWithParam<RandomCase>> {};

TEST_P(RandomPictureTest, RegionIsThePixelMaskWithNoMoreRectanglesThanRuns) {
    const RandomCase& c = GetParam();
    // The seed fixes the sequence, so a failing case can be repeated by its name with the same
    // standard library.
    std::mt19937 random(c.seed);
    // Wide enough for rows of several whole groups of compared pixels and a tail.
    const int width = std::uniform_int_distribution<int>(1, 150)(random);
    const int height = std::uniform_int_distribution<int>(1, 17)(random);
    TestDib dib(width, c.topDown ? -height : height, c.bitCount);

    // Few distinct values, and rows that repeat the one above, give long runs
    // and tall bands as well as lone pixels.
    const int palette[] = {0x000000, 0x000001, 0x010000, 0xFFFFFF, 0x7F3F1F};
    // Keeps the values in above equal to what the picture stores. At 8 and 16 bits 0x010000
    // becomes 0, so two palette entries coincide there.
    const int mask = c.bitCount == 8 ? 0xFF : c.bitCount == 16 ? 0xFFFF : 0xFFFFFF;
    // The inner draw sets the last palette index in use, from 1 to 4, so a picture picks from two
    // to five entries.
    std::uniform_int_distribution<int> pick(0, std::uniform_int_distribution<int>(1, 4)(random));
    std::vector<int> above(width);
    for (int y = 0; y < height; ++y) {
        const bool repeat = y > 0 && std::bernoulli_distribution(0.3)(random);
        for (int x = 0; x < width; ++x) {
            const int value = repeat ? above[x] : palette[pick(random)] & mask;
            dib.Set(x, y, value);
            above[x] = value;
        }
    }
    // Done after the pixels are set: random fourth bytes must not affect the region. 32-bit rows
    // have no padding, so stepping by 4 from byte 3 hits just those bytes.
    if (c.bitCount == 32)
        for (std::size_t i = 3; i < dib.memory().size(); i += 4) dib.memory()[i] = static_cast<BYTE>(random());

    const int transparent = GetDibPixel(dib.info(), dib.bits(), 0, 0);
    region_model::PixelSet expected;
    std::size_t runs = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (GetDibPixel(dib.info(), dib.bits(), x, y) == transparent) continue;
            expected.insert({x, y});
            // A run is counted at its left end, where x is 0 or the pixel before is transparent:
            // ".AA.B" has two.
            if (x == 0 || GetDibPixel(dib.info(), dib.bits(), x - 1, y) == transparent) ++runs;
        }
    }

    GdiPtr<RegionData> region(CreateRegionFromDib(dib.info(), dib.bits(), transparent));
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(IsCanonical(region->rects));
    EXPECT_EQ(region_model::PixelsOf(region->rects), expected) << Describe(region->rects);
    // Matching pixels alone would also pass with runs cut into pieces. One rectangle per run is
    // enough, and joining equal runs down the rows can only lower the number.
    EXPECT_LE(region->rects.size(), runs);
}

// Four bit counts, two directions and 40 seeds make 320 pictures.
std::vector<RandomCase> RandomCases() {
    std::vector<RandomCase> cases;
    for (int bitCount : {8, 16, 24, 32})
        for (bool topDown : {false, true})
            for (unsigned seed = 1; seed <= 40; ++seed) cases.push_back({bitCount, topDown, seed});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pictures, RandomPictureTest, testing::ValuesIn(RandomCases()),
                         [](const auto& info) {
                             // All three fields go into the name, such as 8BitsTopDownSeed1,
                             // because names within a suite must be unique.
                             return std::to_string(info.param.bitCount) + "Bits" +
                                    (info.param.topDown ? "TopDown" : "BottomUp") + "Seed" +
                                    std::to_string(info.param.seed);
                         });

}  // namespace
