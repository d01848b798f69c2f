// The memory a clock face takes, counted from a picture's size alone, and the
// budget that a dial's headers are checked against before its pixels are read.
#include "FaceMemory.h"

#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace {

using bmptest::BmpBuilder;
using bmptest::TempDir;

struct BytesCase {
    const char* name;
    long long width, rows;
    unsigned bitCount;
    double scale;
    std::uint64_t bytes;
};

class FaceMemoryBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(FaceMemoryBytesTest, CountsEveryCopyTheFaceHolds) {
    const BytesCase& c = GetParam();
    EXPECT_EQ(FaceMemoryBytes(c.width, c.rows, c.bitCount, c.scale), c.bytes);
}

// Pixel memory (rows filled up to 4 bytes) + the picture as 32-bit pixels +
// 4 bytes per device pixel for the ground, frame, screen, backing store and a
// redrawn ground, and for the picture spread over the device pixels when
// their size differs.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FaceMemoryBytesTest,
    ::testing::Values(
        BytesCase{"OnePixel", 1, 1, 24, 1, 4 + 4 + 5 * 4},
        BytesCase{"DoubledAddsThePictureSpreadOverTheDevicePixels", 10, 10, 8, 2, 12 * 10 + 400 + 400 * 4 * 6},
        BytesCase{"DeviceLengthsRoundAsQtSizesAWindow", 3, 1, 1, 1.5, 4 + 12 + 5 * 2 * 4 * 6},
        BytesCase{"AScaleThatKeepsTheDeviceSizeSpreadsNothing", 4, 4, 32, 1.1, 64 + 64 + 16 * 4 * 5},
        BytesCase{"NothingForNoPixels", 0, 100, 24, 1, 0},
        BytesCase{"HostileRle4OfFullSide", 32768, 32768, 4, 1,
                  std::uint64_t{16384} * 32768 + (std::uint64_t{4} << 30) + (std::uint64_t{20} << 30)},
        BytesCase{"ProductsBeyondTheRangeSaturate", 2147483647, 2147483647, 32, 1000,
                  UINT64_MAX},
        BytesCase{"AScaleThatIsNotPositiveCountsAsUnbounded", 1, 1, 24, 0, UINT64_MAX},
        BytesCase{"AScaleThatIsNotANumberCountsAsUnbounded", 1, 1, 24, std::nan(""), UINT64_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

struct LimitCase {
    const char* name;
    long long width, height;
    unsigned bitCount;
    double scale;
    bool fits;
};

class FaceMemoryBudgetTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FaceMemoryBudgetTest, HoldsTheFaceOnlyWithinTheBudget) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(FaceFitsMemoryBudget(c.width, c.height, c.bitCount, c.scale), c.fits);
}

// 32-bit pictures take 28 bytes a pixel at scale 1 and 104 a logical pixel
// at scale 2: 4096 x 2340 and 2048 x 1260 come to 268,369,920 bytes, one row
// more goes past 256 MiB (268,435,456).
INSTANTIATE_TEST_SUITE_P(
    AroundTheLimit, FaceMemoryBudgetTest,
    ::testing::Values(
        LimitCase{"LastRowThatFitsAtScaleOne", 4096, 2340, 32, 1, true},
        LimitCase{"OneRowMoreAtScaleOne", 4096, 2341, 32, 1, false},
        LimitCase{"TopDownRowsCountAlike", 4096, -2341, 32, 1, false},
        LimitCase{"TopDownLastRowThatFits", 4096, -2340, 32, 1, true},
        LimitCase{"LastRowThatFitsAtScaleTwo", 2048, 1260, 32, 2, true},
        LimitCase{"OneRowMoreAtScaleTwo", 2048, 1261, 32, 2, false},
        LimitCase{"WhatFitsAtScaleOneNeedNotAtScaleTwo", 4096, 2340, 32, 2, false},
        LimitCase{"AFourKScreenOfDialAtScaleOne", 3840, 2160, 24, 1, true},
        LimitCase{"AFullHdDialAtScaleTwo", 1920, 1080, 32, 2, true},
        LimitCase{"ASampleDialAtScaleThree", 200, 200, 24, 3, true},
        LimitCase{"HostileRle4OfFullSide", 32768, 32768, 4, 1, false},
        LimitCase{"MostNegativeHeight", 1, std::numeric_limits<long long>::min(), 24, 1, false},
        LimitCase{"HostileRle4AtHalfScale", 32768, 32768, 4, 0.5, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ZoomCase {
    const char* name;
    long long width, height;
    double scale;
    int asked, shown;
};

class ScaleWithinBudgetTest : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ScaleWithinBudgetTest, ZoomIsLimitedToTheBudgetButNotBelowThePicturesOwnSize) {
    const ZoomCase& c = GetParam();
    EXPECT_EQ(ScaleWithinBudget(c.width, c.height, 32, c.scale, c.asked), c.shown);
}

// 4096 x 2340 fits at 100 % on scale 1 exactly (see AroundTheLimit); a dial
// of a quarter of its pixels, 2048 x 1170, fits up to 208 % (4260 x 2434
// device pixels; 209 % would take 4280 x 2445).
INSTANTIATE_TEST_SUITE_P(
    Zooms, ScaleWithinBudgetTest,
    ::testing::Values(ZoomCase{"ASampleDialAtFourTimes", 200, 200, 1, 400, 400},
                      ZoomCase{"ASampleDialAtFourTimesOnScaleTwo", 200, 200, 2, 400, 400},
                      ZoomCase{"ABigDialIsLimitedToItsOwnSize", 4096, 2340, 1, 400, 100},
                      ZoomCase{"ABigDialIsLimitedToTheLargestZoomThatFits", 2048, 1170, 1, 400, 208},
                      ZoomCase{"AZoomBelowTheOwnSizeIsTakenAsAsked", 4096, 2340, 1, 50, 50},
                      ZoomCase{"AZoomOutLetsADialTooBigForItsOwnSizeFit", 4096, 2341, 1, 90, 90},
                      ZoomCase{"NothingFitsAtItsOwnSize", 4096, 2341, 1, 100, 0},
                      ZoomCase{"NothingFitsOnScaleTwo", 4096, 2340, 2, 150, 0},
                      ZoomCase{"AtOneHundredItIsTheBudgetsOwnAnswer", 2048, 1260, 2, 100, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// A run-length picture of any size in a few bytes: its stream only ends it.
BmpBuilder TinyRle4(int width, int height) {
    BmpBuilder bmp = bmptest::MakeBmp(1, 1, 4);
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    bmp.info.biCompression = BI_RLE4;
    bmp.info.biSizeImage = 2;
    bmp.pixels = {0, 1};  // end of bitmap
    return bmp;
}

struct FileCase {
    const char* name;
    std::function<std::string(const TempDir&)> write;
    bool fitsAtOne, fitsAtTwo;
};

class PictureFileBudgetTest : public ::testing::TestWithParam<FileCase> {
protected:
    TempDir dir_;
};

TEST_P(PictureFileBudgetTest, ChecksTheSizeTheHeadersClaim) {
    const FileCase& c = GetParam();
    const std::string path = c.write(dir_);
    EXPECT_EQ(PictureFileFitsMemoryBudget(path.c_str(), 1), c.fitsAtOne) << "at scale 1";
    EXPECT_EQ(PictureFileFitsMemoryBudget(path.c_str(), 2), c.fitsAtTwo) << "at scale 2";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureFileBudgetTest,
    ::testing::Values(
        FileCase{"HostileRle4OfFullSide", [](const TempDir& d) { return d.Write("a.bmp", TinyRle4(32768, 32768)); },
                 false, false},
        FileCase{"Rle4DialThatOnlyScaleOneHolds",
                 [](const TempDir& d) { return d.Write("a.bmp", TinyRle4(4096, 2048)); }, true, false},
        FileCase{"SmallDial", [](const TempDir& d) { return d.Write("a.bmp", bmptest::MakeBmp(64, 48, 24)); },
                 true, true},
        // The reader refuses these with its own codes.
        FileCase{"MissingFileIsLeftToTheReader", [](const TempDir& d) { return d.Path("missing.bmp"); }, true, true},
        FileCase{"NotABmpIsLeftToTheReader",
                 [](const TempDir& d) { return d.Write("a.bmp", std::vector<BYTE>(64, 'x')); }, true, true},
        FileCase{"CutInTheInfoHeaderIsLeftToTheReader",
                 [](const TempDir& d) {
                     BmpBuilder bmp = TinyRle4(32768, 32768);
                     bmp.cutAt = 30;
                     return d.Write("a.bmp", bmp);
                 },
                 true, true},
        FileCase{"UnknownBitCountIsLeftToTheReader",
                 [](const TempDir& d) {
                     BmpBuilder bmp = TinyRle4(32768, 32768);
                     bmp.info.biBitCount = 2;
                     return d.Write("a.bmp", bmp);
                 },
                 true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPictureSize, GivesTheHeadersWidthHeightAndBitCount) {
    TempDir dir;
    const std::string path = dir.Write("a.bmp", TinyRle4(32768, 32767));
    const std::optional<PictureSize> size = ReadPictureSize(path.c_str());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 32768);
    EXPECT_EQ(size->height, 32767);
    EXPECT_EQ(size->bitCount, 4u);
}

// A decoder's own bytes beside the face (an SVG drawing's nodes and
// pictures) come out of the same budget: the zoom that fits shrinks with them.
struct BesideCase {
    const char* name;
    std::uint64_t held;
};

class ScaleBeside : public ::testing::TestWithParam<BesideCase> {};

TEST_P(ScaleBeside, TakesTheLargestZoomWhoseFaceFitsBesideWhatTheDecoderHolds) {
    const std::uint64_t held = GetParam().held;
    // A 1000 x 1000 picture at scale 1, 400 % asked for.
    const int zoom = ScaleWithinBudgetBeside(1000, 1000, 32, 1, 400, held);
    const auto bytesAt = [](int percent) { return FaceMemoryBytes(1000, 1000, 32, percent / 100.0); };
    ASSERT_GE(zoom, 100);
    EXPECT_LE(bytesAt(zoom) + held, kFaceMemoryBudget);
    if (zoom < 400) EXPECT_GT(bytesAt(zoom + 1) + held, kFaceMemoryBudget);
    if (held == 0) EXPECT_EQ(zoom, ScaleWithinBudget(1000, 1000, 32, 1, 400));
    else EXPECT_LT(zoom, ScaleWithinBudget(1000, 1000, 32, 1, 400));
}

INSTANTIATE_TEST_SUITE_P(Held, ScaleBeside,
                         ::testing::Values(BesideCase{"Nothing", 0}, BesideCase{"AQuarterOfTheBudget", kFaceMemoryBudget / 4},
                                           BesideCase{"HalfTheBudget", kFaceMemoryBudget / 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScaleWithinBudgetBeside, NoneWhenTheDecoderHoldsTheWholeBudget) {
    EXPECT_EQ(ScaleWithinBudgetBeside(10, 10, 32, 1, 100, kFaceMemoryBudget), 0);
    EXPECT_EQ(ScaleWithinBudgetBeside(10, 10, 32, 1, 100, kFaceMemoryBudget - 1), 0);
    EXPECT_EQ(ScaleWithinBudgetBeside(10, 10, 32, 1, 100, kFaceMemoryBudget / 2), 100);
}

}  // namespace
