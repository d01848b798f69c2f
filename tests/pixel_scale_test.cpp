// The one pixel mapping that scales a picture and its outline for a scaled
// screen: where each device pixel looks, and the outline it gives.
#include "pixel_scale.h"
#include "region_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using region_model::IsCanonical;
using region_model::PixelSet;
using region_model::PixelsOf;

// sourceOf lists the expected source pixel for each device pixel in order, so its length is also
// the device length the mapping must report.
struct MappingCase {
    const char* name;
    int source, device;
    std::vector<int> sourceOf;
};

class MappingTest : public testing::TestWithParam<MappingCase> {};

// The centre of device pixel d lies at (d + 0.5) * source / device in the source. For 4 onto 6 the
// centres fall at 0.33, 1, 1.67, 2.33, 3 and 3.67, which gives 0, 1, 1, 2, 3, 3; a centre exactly
// on an edge belongs to the pixel after it.
TEST_P(MappingTest, EachDevicePixelShowsTheSourcePixelUnderItsCentre) {
    const MappingCase& c = GetParam();
    const PixelMapping map(c.source, c.device);
    std::vector<int> got;
    // The loop is bounded by what the mapping reports, not by c.device: with no source and a
    // device of 5, the empty list is right only if DeviceLength is 0.
    for (int d = 0; d < map.DeviceLength(); ++d) got.push_back(map.SourceOf(d));
    EXPECT_EQ(got, c.sourceOf);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, MappingTest,
    testing::Values(MappingCase{"Same", 4, 4, {0, 1, 2, 3}},
                    MappingCase{"Double", 3, 6, {0, 0, 1, 1, 2, 2}},
                    MappingCase{"OneAndAHalf", 4, 6, {0, 1, 1, 2, 3, 3}},
                    MappingCase{"OneAndAQuarterRounded", 5, 6, {0, 1, 2, 2, 3, 4}},
                    MappingCase{"Half", 6, 3, {1, 3, 5}},
                    MappingCase{"OnePixelEverywhere", 1, 3, {0, 0, 0}},
                    MappingCase{"NoSource", 0, 5, {}},
                    MappingCase{"NoDevice", 5, 0, {}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

// Every pair of lengths up to a size: in order, within the picture, every
// source pixel seen when the device is at least as large, and FirstDeviceOf
// the exact inverse that the outline is scaled with.
TEST(PixelMapping, IsOrderedCompleteAndInvertedExactlyForEveryPairOfLengths) {
    for (int source = 1; source <= 24; ++source) {
        for (int device = 1; device <= 60; ++device) {
            SCOPED_TRACE(std::to_string(source) + " onto " + std::to_string(device));
            const PixelMapping map(source, device);
            ASSERT_EQ(map.SourceLength(), source);
            ASSERT_EQ(map.DeviceLength(), device);
            std::vector<bool> seen(static_cast<std::size_t>(source));
            for (int d = 0; d < device; ++d) {
                ASSERT_GE(map.SourceOf(d), 0);
                ASSERT_LT(map.SourceOf(d), source);
                if (d > 0) {
                    ASSERT_LE(map.SourceOf(d - 1), map.SourceOf(d));
                }
                seen[static_cast<std::size_t>(map.SourceOf(d))] = true;
            }
            // A smaller device has to skip source pixels, as 6 onto 3 shows just 1, 3 and 5, so
            // completeness is asked for only when the device is no smaller.
            if (device >= source) {
                EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
            }
            // s also takes the value one past the last source pixel, as an exclusive right or
            // bottom edge does; the search then finds nothing and stops at device.
            for (int s = 0; s <= source; ++s) {
                // A plain search defines the answer: the first device pixel whose source is s or
                // later. For 4 onto 6, s = 3 gives 4.
                int first = 0;
                while (first < device && map.SourceOf(first) < s) ++first;
                ASSERT_EQ(map.FirstDeviceOf(s), first) << "source " << s;
            }
            EXPECT_EQ(map.FirstDeviceOf(-5), 0);
            // The low 32 bits of 1 << 40 are all zero, so an argument cut to 32 bits would give 0
            // here instead of device.
            EXPECT_EQ(map.FirstDeviceOf(1LL << 40), device);
        }
    }
}

// ---------------------------------------------------------------------------
// The outline: exactly the device pixels whose source pixel it holds.

using Mask = std::vector<std::vector<bool>>;  // [y][x]

struct OutlineCase {
    const char* name;
    int width, height;
    std::function<bool(int x, int y)> kept;
};

struct ScaleCase {
    const char* name;
    int num, den;  // the device is width * num / den, rounded
};

class OutlineTest : public region_model::LeakChecked<testing::TestWithParam<std::tuple<OutlineCase, ScaleCase>>> {};

// Adds a one-row rectangle for each run of kept pixels and leaves it to CombineRgn to join equal
// rows into taller bands. A mask that keeps nothing gives an empty region.
platform::GdiPtr<RegionData> RegionOf(const Mask& mask) {
    platform::GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    for (int y = 0; y < static_cast<int>(mask.size()); ++y) {
        const auto& row = mask[static_cast<std::size_t>(y)];
        for (int x = 0; x < static_cast<int>(row.size());) {
            if (!row[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < static_cast<int>(row.size()) && row[static_cast<std::size_t>(end)]) ++end;
            platform::GdiPtr<RegionData> run(CreateRectRgn(x, y, end, y + 1));
            CombineRgn(region.get(), region.get(), run.get(), RGN_OR);
            x = end;
        }
    }
    return region;
}

TEST_P(OutlineTest, HoldsExactlyTheDevicePixelsThatShowAKeptPixel) {
    const auto& [outline, scale] = GetParam();
    Mask mask(static_cast<std::size_t>(outline.height), std::vector<bool>(static_cast<std::size_t>(outline.width)));
    for (int y = 0; y < outline.height; ++y)
        for (int x = 0; x < outline.width; ++x)
            mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = outline.kept(x, y);
    const auto region = RegionOf(mask);

    // Rounds to the nearest whole pixel, halves upwards, in integers: a length of 31 at 3/2 is
    // 46.5, and (186 + 2) / 4 gives 47.
    auto deviceLength = [&](int length) { return (2 * length * scale.num + scale.den) / (2 * scale.den); };
    const PixelMapping columns(outline.width, deviceLength(outline.width));
    const PixelMapping rows(outline.height, deviceLength(outline.height));
    const std::vector<RECT> scaled = ScaleRegionRects(*region, columns, rows);

    // The expected set looks up each device pixel through SourceOf and uses no rectangle edges, so
    // it can disagree with a wrong edge in ScaleRegionRects.
    PixelSet expected;
    for (int y = 0; y < rows.DeviceLength(); ++y)
        for (int x = 0; x < columns.DeviceLength(); ++x)
            if (mask[static_cast<std::size_t>(rows.SourceOf(y))][static_cast<std::size_t>(columns.SourceOf(x))])
                expected.insert({x, y});
    EXPECT_EQ(PixelsOf(scaled), expected);
    // Equal pixel sets would let through rectangles that are split or left unjoined, so the banded
    // form needs its own check.
    EXPECT_TRUE(IsCanonical(scaled));
}

// The kept pixels span columns 5 to 25 and rows 2 to 22 of the 31 by 25 picture, so there is an
// empty margin on all four sides.
bool Disc(int x, int y) { return (x - 15) * (x - 15) + (y - 12) * (y - 12) < 110; }
// Gaps one pixel wide in both directions. Rows 2 and 3 are both kept and alike, so the region also
// has bands two rows tall.
bool OnePixelGaps(int x, int y) { return x % 2 == 0 && y % 3 != 1; }
// The generator is seeded from the position, so a pixel gets the same answer however often and in
// whatever order it is asked for.
bool Noise(int x, int y) {
    std::minstd_rand random(static_cast<unsigned>(x * 131 + y * 7919 + 1));
    return random() % 3 != 0;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, OutlineTest,
    testing::Combine(testing::Values(OutlineCase{"Disc", 31, 25, Disc},
                                     OutlineCase{"OnePixelGaps", 20, 17, OnePixelGaps},
                                     OutlineCase{"Noise", 23, 19, Noise},
                                     OutlineCase{"Everything", 9, 7, [](int, int) { return true; }},
                                     OutlineCase{"Nothing", 9, 7, [](int, int) { return false; }}),
                     testing::Values(ScaleCase{"Same", 1, 1}, ScaleCase{"Double", 2, 1},
                                     ScaleCase{"OneAndAHalf", 3, 2}, ScaleCase{"OneAndAQuarter", 5, 4},
                                     ScaleCase{"Triple", 3, 1}, ScaleCase{"Half", 1, 2})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "At" + std::get<1>(info.param).name;
    });

// The two rectangles share row 3, so the region has three bands, the middle one with two spans.
// The mappings are 12 and 8 long because the region reaches right to 12 and down to 8; the
// rectangle list itself must come back, not just the same pixels.
TEST(ScaleRegionRects, AtTheSameSizeGivesTheRegionBack) {
    platform::GdiPtr<RegionData> a(CreateRectRgn(2, 1, 7, 4));
    platform::GdiPtr<RegionData> b(CreateRectRgn(9, 3, 12, 8));
    CombineRgn(a.get(), a.get(), b.get(), RGN_OR);
    EXPECT_EQ(ScaleRegionRects(*a, PixelMapping(12, 12), PixelMapping(8, 8)), a->rects);
}

}  // namespace
