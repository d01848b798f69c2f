/*
 * Checks the conversions from DIB sections and regions to Qt's images and regions, and the
 * arithmetic between logical and device pixels. The image tests share one helper that builds a
 * section from literal bytes; case tables supply the bytes and the pixels expected back. The keyed
 * tests first make a region from the same section and its top-left pixel value, then pass both in.
 * The random region tests build one shape twice, through the region calls and through QRegion, and
 * compare. The device pixel tests check properties over a list of scales instead of fixed results.
 */
#include "device_pixels.h"
#include "dib_image.h"
#include "dib_pixels.h"
#include "region_qt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A section put together by hand, so these tests depend on nothing but the
// glue: rows of the DIB row size, bottom row first for a positive height.
std::unique_ptr<DibSection> SectionOf(int width, int height, int bitCount, const std::vector<BYTE>& memory,
                                      std::vector<RGBQUAD> colors = {}) {
    auto dib = std::make_unique<DibSection>();
    dib->header.biSize = sizeof(BITMAPINFOHEADER);
    dib->header.biWidth = width;
    dib->header.biHeight = height;
    dib->header.biPlanes = 1;
    dib->header.biBitCount = static_cast<WORD>(bitCount);
    dib->rowSize = DibRowSize(width, bitCount);
    // Taken from the bytes given, not from rowSize times height, so a test can build a section
    // whose memory is shorter than its header claims.
    dib->imageSize = memory.size();
    dib->colors = std::move(colors);
    dib->pixels = AllocateDibMemory(memory.size());
    std::memcpy(dib->pixels.get(), memory.data(), memory.size());
    return dib;
}

struct ImageCase {
    // Becomes the suffix of the test's name, so it must be unique in its suite and hold only
    // letters, digits and underscores.
    const char* name;
    // A negative height means top-down rows; the number of rows to expect is therefore read from
    // expected, not from height.
    int width, height, bitCount;
    std::vector<BYTE> memory;
    std::vector<RGBQUAD> colors;
    std::vector<std::vector<QRgb>> expected;  // top row first
};

class DibToQImageTest : public testing::TestWithParam<ImageCase> {};

TEST_P(DibToQImageTest, ShowsThePictureTopRowFirst) {
    const ImageCase& c = GetParam();
    const auto dib = SectionOf(c.width, c.height, c.bitCount, c.memory, c.colors);
    // Catches a mistyped case before the conversion runs: 10 pixels of 1 bit need 2 bytes, padded
    // to a row of 4, so two rows must come to 8 bytes.
    ASSERT_EQ(dib->imageSize, dib->rowSize * dib->height()) << "the case's memory is not one full array";
    const QImage image = DibToQImage(dib.get());
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    // Has to stop the test on a mismatch, because the loops below index expected by the image's
    // own width and height.
    ASSERT_EQ(image.size(), QSize(c.width, static_cast<int>(c.expected.size())));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(image.pixel(x, y), c.expected[y][x]) << "pixel (" << x << ", " << y << ")";
}

constexpr RGBQUAD kDark{3, 2, 1, 0};       // blue, green, red
constexpr RGBQUAD kLight{50, 100, 200, 0};
constexpr RGBQUAD kGreen{0, 255, 0, 0};
// The same colours in Qt's order: kDark{3, 2, 1, 0} is qRgb(1, 2, 3). qRgb sets alpha to 255, so
// these values also serve as the opaque pixels of the keyed cases.
const QRgb dark = qRgb(1, 2, 3), light = qRgb(200, 100, 50), green = qRgb(0, 255, 0), black = qRgb(0, 0, 0);

// In the one-bit case the second memory row is the top one: 0xA5 0xC0 is 10100101 11 and then
// padding, so it starts light, dark, light, dark. In the 16-bit case 0x7C00, 0x03E0 and 0x001F are
// full red, green and blue, and 0x8000 stays black because the top bit belongs to no colour.
// Five-bit values spread over 0 to 255: 1 becomes 8, 16 becomes 132 and 31 becomes 255.
INSTANTIATE_TEST_SUITE_P(
    BitCounts, DibToQImageTest,
    testing::Values(
        ImageCase{"OneBitLeftmostPixelIsTheHighBit", 10, 2, 1,
                  {0x00, 0x00, 0x00, 0x00, 0xA5, 0xC0, 0x00, 0x00},
                  {kDark, kLight},
                  {{light, dark, light, dark, dark, light, dark, light, light, light},
                   {dark, dark, dark, dark, dark, dark, dark, dark, dark, dark}}},
        ImageCase{"FourBitsHighNibbleFirst", 3, 1, 4, {0x01, 0x20, 0x00, 0x00},
                  {kDark, kLight, kGreen},
                  {{dark, light, green}}},
        ImageCase{"EightBitsIndexPastTheTableIsBlack", 3, 1, 8, {2, 7, 0, 0}, {kDark, kLight, kGreen},
                  {{green, black, dark}}},
        ImageCase{"SixteenBitsAsFiveFiveFive", 4, 2, 16,
                  {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x80,
                   0xFF, 0x7F, 0x21, 0x04, 0x10, 0x42, 0x00, 0x00},
                  {},
                  {{qRgb(255, 255, 255), qRgb(8, 8, 8), qRgb(132, 132, 132), black},
                   {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), black}}},
        ImageCase{"TwentyFourBitsBlueGreenRed", 2, 2, 24,
                  {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x00, 0x00,
                   0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC, 0x00, 0x00},
                  {},
                  {{qRgb(0x33, 0x22, 0x11), qRgb(0xCC, 0xBB, 0xAA)}, {qRgb(3, 2, 1), qRgb(6, 5, 4)}}},
        ImageCase{"ThirtyTwoBitsIgnoreTheFourthByte", 2, 1, 32,
                  {0x11, 0x22, 0x33, 0x00, 0xAA, 0xBB, 0xCC, 0x7F},
                  {},
                  {{qRgb(0x33, 0x22, 0x11), qRgb(0xCC, 0xBB, 0xAA)}}},
        ImageCase{"TopDownFirstMemoryRowIsTop", 2, -2, 8, {0, 1, 0, 0, 1, 1, 0, 0}, {kDark, kLight},
                  {{dark, light}, {light, light}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DibToQImage, NullSectionGivesANullImage) { EXPECT_TRUE(DibToQImage(nullptr).isNull()); }

TEST(DibToQImage, SectionWithTooLittleMemoryGivesANullImage) {
    // Four rows of 12 bytes are needed; three are there.
    const auto dib = SectionOf(4, 4, 24, std::vector<BYTE>(12 * 3));
    // The header alone looks valid here; only comparing the 36 bytes held with the 48 needed shows
    // that the rows cannot all be read.
    EXPECT_TRUE(DibToQImage(dib.get()).isNull());
}

// The colour-key outline in alpha: the region builder's cut-out (the value
// of the top-left pixel, never for 1 or 4 bits) fully transparent, the rest
// opaque in its own colour.
struct KeyedCase {
    const char* name;
    int width, height, bitCount;
    std::vector<BYTE> memory;
    std::vector<RGBQUAD> colors;
    std::vector<std::vector<QRgb>> expected;  // top row first, premultiplied; 0 where cut
};

class DibToImageWithinTest : public testing::TestWithParam<KeyedCase> {};

TEST_P(DibToImageWithinTest, CutOutIsTransparentAndTheDialOpaque) {
    const KeyedCase& c = GetParam();
    const auto dib = SectionOf(c.width, c.height, c.bitCount, c.memory, c.colors);
    // Only the header is filled in and the colour table stays zero, so an 8-bit case can tell its
    // pixels apart by index alone, not by colour.
    BITMAPINFO info{};
    info.bmiHeader = dib->header;
    // SectionOf leaves biSizeImage unset, so the size of the pixel memory is put in here.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(dib->imageSize);
    const platform::GdiPtr<RegionData> region(
        CreateRegionFromDib(&info, dib->pixels.get(), GetDibPixel(&info, dib->pixels.get(), 0, 0)));
    // The region must come from this same section, since its coordinates are taken as the
    // picture's own pixels.
    const QImage image = DibToImageWithin(dib.get(), region.get());
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), QSize(c.width, static_cast<int>(c.expected.size())));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            EXPECT_EQ(image.pixel(x, y), c.expected[y][x]) << "pixel (" << x << ", " << y << ")";
}

// Premultiplied colour cannot exceed its alpha, so a fully transparent pixel is zero in all four
// channels.
constexpr QRgb kCut = 0;

// The bottom-up case tells the top-left pixel from the first byte in memory: that byte is 1 and
// belongs to the bottom row, while the top-left index is 0. Keying on the first byte would cut the
// three light pixels instead of the one dark one.
INSTANTIATE_TEST_SUITE_P(
    BitCounts, DibToImageWithinTest,
    testing::Values(
        KeyedCase{"OneBitIsNeverCut", 3, 1, 1, {0x40, 0, 0, 0}, {kDark, kLight}, {{dark, light, dark}}},
        KeyedCase{"FourBitsAreNeverCut", 3, 1, 4, {0x01, 0x00, 0, 0}, {kDark, kLight}, {{dark, light, dark}}},
        KeyedCase{"EightBitsCutByIndex", 3, 1, 8, {0, 1, 0, 0}, {kDark, kLight}, {{kCut, light, kCut}}},
        KeyedCase{"EightBitsBottomUpCutWhereTheTopLeftIs", 2, 2, 8, {1, 1, 0, 0, 0, 1, 0, 0}, {kDark, kLight},
                  {{kCut, light}, {light, light}}},
        KeyedCase{"SixteenBits", 3, 1, 16, {0x00, 0x7C, 0xE0, 0x03, 0x00, 0x7C, 0, 0}, {}, {{kCut, green, kCut}}},
        KeyedCase{"TwentyFourBits", 3, 1, 24, {1, 2, 3, 0x11, 0x22, 0x33, 1, 2, 3, 0, 0, 0}, {},
                  {{kCut, qRgb(0x33, 0x22, 0x11), kCut}}},
        KeyedCase{"ThirtyTwoBits", 3, 1, 32, {1, 2, 3, 0, 0x11, 0x22, 0x33, 0, 1, 2, 3, 0}, {},
                  {{kCut, qRgb(0x33, 0x22, 0x11), kCut}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A null region means that nothing is cut, unlike an empty region, which holds no pixel at all.
TEST(DibToImageWithin, NullRegionKeepsTheWholePictureOpaque) {
    const auto dib = SectionOf(2, 1, 8, {0, 1, 0, 0}, {kDark, kLight});
    const QImage image = DibToImageWithin(dib.get(), nullptr);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.pixel(0, 0), dark);
    EXPECT_EQ(image.pixel(1, 0), light);
}

// ---------------------------------------------------------------------------

TEST(RegionToQRegion, NullAndEmptyRegionsAreEmpty) {
    EXPECT_TRUE(RegionToQRegion(nullptr).isEmpty());
    platform::GdiPtr<RegionData> empty(CreateRectRgn(0, 0, 0, 0));
    EXPECT_TRUE(RegionToQRegion(empty.get()).isEmpty());
}

TEST(RegionToQRegion, OneRectangleKeepsItsExclusiveEdges) {
    platform::GdiPtr<RegionData> region(CreateRectRgn(2, 3, 7, 5));
    // Right and bottom are exclusive in CreateRectRgn while QRegion takes a width and height: 7 -
    // 2 = 5 and 5 - 3 = 2.
    EXPECT_EQ(RegionToQRegion(region.get()), QRegion(2, 3, 5, 2));
}

class RegionToQRegionRandomTest : public testing::TestWithParam<unsigned> {};

TEST_P(RegionToQRegionRandomTest, HoldsTheSamePixels) {
    std::mt19937 random(GetParam());
    // Pieces start at -3 or later and end before 30 + 9 = 39, so the scan from -4 to 40 below also
    // looks at pixels outside the shape on each side. Negative starts cover regions that reach
    // left of or above the origin.
    std::uniform_int_distribution<int> coordinate(-3, 30), size(1, 9);
    platform::GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    QRegion byQt;
    for (int i = std::uniform_int_distribution<int>(1, 15)(random); i > 0; --i) {
        const int left = coordinate(random), top = coordinate(random), w = size(random), h = size(random);
        platform::GdiPtr<RegionData> piece(CreateRectRgn(left, top, left + w, top + h));
        // The region is both source and destination, so the union grows piece by piece, in step
        // with byQt.
        CombineRgn(region.get(), region.get(), piece.get(), RGN_OR);
        byQt += QRect(left, top, w, h);
    }

    const QRegion converted = RegionToQRegion(region.get());
    EXPECT_TRUE(converted.xored(byQt).isEmpty());
    // Asks pixel by pixel as well, so the result does not rest on QRegion's xor alone.
    for (int y = -4; y < 41; ++y)
        for (int x = -4; x < 41; ++x)
            ASSERT_EQ(converted.contains(QPoint(x, y)), byQt.contains(QPoint(x, y))) << "pixel (" << x << ", " << y << ")";
    // The same pixels could be split into more rectangles than the source has; the count rules
    // that out.
    EXPECT_EQ(converted.rectCount(), static_cast<int>(region->rects.size()));
    EXPECT_EQ(converted.boundingRect(), byQt.boundingRect());
}

// Range leaves out its end, so the seeds run from 1 to 100.
INSTANTIATE_TEST_SUITE_P(Seeds, RegionToQRegionRandomTest, testing::Range(1u, 101u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

// ---------------------------------------------------------------------------
// Device pixels on a scaled screen.

struct DeviceScaleCase {
    const char* name;
    qreal scale;
};

class DeviceScaleTest : public testing::TestWithParam<DeviceScaleCase> {};

// Window managers keep a window at base + i * step device pixels, where Qt
// makes the step one logical pixel scaled and rounded: every picture size
// must be one of those sizes, or the window loses its last column or row.
TEST_P(DeviceScaleTest, BaseSizeLetsTheWindowManagerKeepEveryDeviceSize) {
    const qreal scale = GetParam().scale;
    // qRound makes the step 1 at 1.25, 2 at 1.5 and 3 at 2.5. The lower limit of 1 keeps the
    // remainders below from dividing by zero.
    const int step = std::max(1, qRound(scale));
    for (int length = 1; length <= 400; ++length) {
        // Width and height differ, so mixing up the two axes would show.
        const QSize logical(length, length + 1);
        const QSize device = DeviceSize(logical, scale);
        const QSize base = BaseSizeKeeping(logical, scale);
        const QSize deviceBase = base * scale;  // as Qt scales it for the hints
        SCOPED_TRACE(length);
        ASSERT_GE(base.width(), 0);
        // Needed beside the remainder checks, because a base too large by a whole number of steps
        // would also leave a remainder of 0.
        ASSERT_LE(deviceBase.width(), device.width());
        ASSERT_LE(deviceBase.height(), device.height());
        // At scale 1.5 the step is 2, so a device width of 15 needs an odd device base: a logical
        // base of 2 scales to 3, and 15 - 3 = 12 is six steps.
        ASSERT_EQ((device.width() - deviceBase.width()) % step, 0);
        ASSERT_EQ((device.height() - deviceBase.height()) % step, 0);
    }
}

// A repaint of the logical cover reaches every device pixel that changed,
// however Qt rounds the logical rectangle back to device pixels.
TEST_P(DeviceScaleTest, LogicalCoverHoldsTheDeviceRectangleWhicheverWayItRounds) {
    const qreal scale = GetParam().scale;
    const QRect bounds(0, 0, 200, 150);
    const QRect deviceBounds(QPoint(0, 0), DeviceSize(bounds.size(), scale));
    // A fixed seed lets a failing rectangle come up again on the next run.
    std::minstd_rand random(7);
    for (int i = 0; i < 2000; ++i) {
        const int x = static_cast<int>(random() % deviceBounds.width());
        const int y = static_cast<int>(random() % deviceBounds.height());
        // The corner lies inside the bounds and each side is at least 1, so clipping never leaves
        // the rectangle empty; an empty one would test nothing.
        const QRect device =
            QRect(x, y, 1 + static_cast<int>(random() % 40), 1 + static_cast<int>(random() % 40)) & deviceBounds;
        // QRect's right() and bottom() are the last pixels inside, so the conversion back adds 1
        // before scaling and takes 1 off after. At scale 1.5 a cover whose right() is 3 ends at 4
        // * 1.5 = 6, and its last device pixel is 5.
        const QRect cover = LogicalCover(device, scale, bounds);
        // Rounded inwards at both ends, the cover's device pixels still hold it.
        const QRect reached(QPoint(static_cast<int>(std::ceil(cover.left() * scale - 0.5)),
                                   static_cast<int>(std::ceil(cover.top() * scale - 0.5))),
                            QPoint(static_cast<int>(std::floor((cover.right() + 1) * scale + 0.5)) - 1,
                                   static_cast<int>(std::floor((cover.bottom() + 1) * scale + 0.5)) - 1));
        // The device rectangle was clipped to the same bounds, so clipping here takes away nothing
        // that it needs.
        ASSERT_TRUE((reached & deviceBounds).contains(device))
            << "device " << device.x() << "," << device.y() << " " << device.width() << "x" << device.height();
    }
}

// Whole and fractional scales are mixed because only the fractional ones make sizes and edges fall
// between device pixels.
INSTANTIATE_TEST_SUITE_P(Scales, DeviceScaleTest,
                         testing::Values(DeviceScaleCase{"Unscaled", 1}, DeviceScaleCase{"OneAndAQuarter", 1.25},
                                         DeviceScaleCase{"OneAndAHalf", 1.5},
                                         DeviceScaleCase{"OneAndThreeQuarters", 1.75}, DeviceScaleCase{"Double", 2},
                                         DeviceScaleCase{"TwoAndAHalf", 2.5}, DeviceScaleCase{"Triple", 3}),
                         [](const testing::TestParamInfo<DeviceScaleCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
