/*
 * Tests that joining regions with RGN_OR covers the right pixels and gives one fixed list of
 * rectangles for them. Hand-written cases plant their lists through RegionOf and compare the
 * result rectangle by rectangle. Random cases build regions through UnionOfRects, by repeated
 * CombineRgn calls, and compare pixel sets and the canonical form. As that form is unique for a
 * set of pixels, different build orders must also end in equal lists. The fixtures compare the
 * live GDI object count around each test, so regions are held in GdiPtr and are released when the
 * test body ends, before the count is read again.
 */
#include "gdi.h"
#include "region_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using platform::GdiPtr;
using region_model::Describe;
using region_model::IsCanonical;
using region_model::PixelsOf;
using Rects = std::vector<RECT>;

namespace {

// Writes the list straight into the region without sorting or joining it, so the caller must pass
// rectangles already in canonical form. This keeps the inputs of a union test independent of the
// code being tested.
GdiPtr<RegionData> RegionOf(const Rects& rects) {
    GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    region->rects = rects;
    return region;
}

// The value CombineRgn should return for a result: no rectangles, exactly one, or more. It counts
// rectangles in the canonical list, so two bands with different spans are complex even where they
// touch.
int ComplexityOf(const Rects& rects) {
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---------------------------------------------------------------------------

struct RectCase {
    const char* name;
    int left, top, right, bottom;
    // Empty when the rectangle has no width or no height: an empty region holds no rectangle at
    // all, not one of zero size.
    Rects expected;
};

class CreateRectRgnTest : public region_model::LeakChecked<testing::TestWithParam<RectCase>> {};

TEST_P(CreateRectRgnTest, HoldsTheNormalisedRectangle) {
    const RectCase& c = GetParam();
    GdiPtr<RegionData> region(CreateRectRgn(c.left, c.top, c.right, c.bottom));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->rects, c.expected) << Describe(region->rects);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, CreateRectRgnTest,
    testing::Values(RectCase{"Plain", 1, 2, 5, 7, {{1, 2, 5, 7}}},
                    RectCase{"RightBeforeLeft", 5, 2, 1, 7, {{1, 2, 5, 7}}},
                    RectCase{"BottomAboveTop", 1, 7, 5, 2, {{1, 2, 5, 7}}},
                    RectCase{"BothCornersSwapped", 5, 7, 1, 2, {{1, 2, 5, 7}}},
                    RectCase{"NegativeCoordinates", -4, -3, -1, 0, {{-4, -3, -1, 0}}},
                    RectCase{"ZeroWidthIsEmpty", 3, 2, 3, 9, {}},
                    RectCase{"ZeroHeightIsEmpty", 1, 4, 8, 4, {}},
                    RectCase{"AllZeroIsEmpty", 0, 0, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class RegionTest : public region_model::LeakChecked<> {};

TEST_F(RegionTest, BoundsOfAnEmptyRegionAreZero) {
    GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(region->bounds(), (RECT{0, 0, 0, 0}));
}

// Each side comes from a different place: top 0 from the first band, left 0 from the middle one,
// and right 12 from the second rectangle of the last band. Taking only the first and last
// rectangles would give a left edge of 3.
TEST_F(RegionTest, BoundsSpanEveryBand) {
    GdiPtr<RegionData> region = RegionOf({{3, 0, 6, 3}, {0, 3, 9, 6}, {3, 6, 6, 9}, {10, 6, 12, 9}});
    EXPECT_EQ(region->bounds(), (RECT{0, 0, 12, 9}));
}

TEST_F(RegionTest, CombineRefusesNullHandlesAndOtherModes) {
    GdiPtr<RegionData> a(CreateRectRgn(0, 0, 2, 2));
    GdiPtr<RegionData> b(CreateRectRgn(5, 5, 6, 6));
    EXPECT_EQ(CombineRgn(nullptr, a.get(), b.get(), RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(a.get(), nullptr, b.get(), RGN_OR), RGN_ERROR);
    EXPECT_EQ(CombineRgn(a.get(), a.get(), nullptr, RGN_OR), RGN_ERROR);
    // Mode 1 is not RGN_OR, and the handles are valid here, so the mode alone must cause the
    // refusal.
    EXPECT_EQ(CombineRgn(a.get(), a.get(), b.get(), 1), RGN_ERROR);
    // a was the destination of three of the refused calls, so this shows that the arguments are
    // checked before anything is written.
    EXPECT_EQ(a->rects, (Rects{{0, 0, 2, 2}})) << "a refused call changed the destination";
}

TEST_F(RegionTest, DeleteObjectOfNullReportsFalse) { EXPECT_FALSE(DeleteObject(nullptr)); }

// ---------------------------------------------------------------------------

struct UnionCase {
    const char* name;
    Rects a, b, expected;
};

class UnionTest : public region_model::LeakChecked<testing::TestWithParam<UnionCase>> {};

TEST_P(UnionTest, GivesTheCanonicalUnion) {
    const UnionCase& c = GetParam();
    // The table is checked first: a list that is not canonical would break what CombineRgn expects
    // of its sources, or ask for a result it must not give.
    ASSERT_TRUE(IsCanonical(c.a));
    ASSERT_TRUE(IsCanonical(c.b));
    ASSERT_TRUE(IsCanonical(c.expected));

    // dest starts with a rectangle of its own, so old contents that survive the call show up in
    // the comparison.
    GdiPtr<RegionData> a = RegionOf(c.a), b = RegionOf(c.b), dest(CreateRectRgn(7, 7, 9, 9));
    EXPECT_EQ(CombineRgn(dest.get(), a.get(), b.get(), RGN_OR), ComplexityOf(c.expected));
    EXPECT_EQ(dest->rects, c.expected) << "into a third region: " << Describe(dest->rects);
    EXPECT_EQ(a->rects, c.a) << "the first source changed";
    EXPECT_EQ(b->rects, c.b) << "the second source changed";

    // A union does not depend on the order of its sources, so each case also covers its mirror
    // image without a second table entry.
    GdiPtr<RegionData> reversed(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(reversed.get(), b.get(), a.get(), RGN_OR);
    EXPECT_EQ(reversed->rects, c.expected) << "with the sources swapped: " << Describe(reversed->rects);
}

// The destination is also the first source, as when a region is built up piece by piece. The
// result must not be written over rectangles that are still to be read.
TEST_P(UnionTest, WritesIntoTheFirstSource) {
    const UnionCase& c = GetParam();
    GdiPtr<RegionData> a = RegionOf(c.a), b = RegionOf(c.b);
    EXPECT_EQ(CombineRgn(a.get(), a.get(), b.get(), RGN_OR), ComplexityOf(c.expected));
    EXPECT_EQ(a->rects, c.expected) << Describe(a->rects);
}

// The same overlap on the other side: code that handles only a destination equal to the first
// source would pass the test above and fail here.
TEST_P(UnionTest, WritesIntoTheSecondSource) {
    const UnionCase& c = GetParam();
    GdiPtr<RegionData> a = RegionOf(c.a), b = RegionOf(c.b);
    EXPECT_EQ(CombineRgn(b.get(), a.get(), b.get(), RGN_OR), ComplexityOf(c.expected));
    EXPECT_EQ(b->rects, c.expected) << Describe(b->rects);
}

// All three handles are the same region. Joining it with itself adds no pixels, so the list must
// stay as it was, with no rectangle repeated.
TEST_P(UnionTest, WithItselfStaysTheSame) {
    const UnionCase& c = GetParam();
    GdiPtr<RegionData> a = RegionOf(c.a);
    EXPECT_EQ(CombineRgn(a.get(), a.get(), a.get(), RGN_OR), ComplexityOf(c.a));
    EXPECT_EQ(a->rects, c.a) << Describe(a->rects);
}

// In StaggeredSquares the edges at 0, 2, 4 and 6 cut the union into three bands: rows 0 to 2 hold
// the span 0 to 4, rows 2 to 4 hold 0 to 6, and rows 4 to 6 hold 2 to 6. In
// LastRunCompletesTheBandAbove the added run makes row 1 equal to row 0, so two bands become one
// of height 2.
INSTANTIATE_TEST_SUITE_P(
    Unions, UnionTest,
    testing::Values(
        UnionCase{"ApartInOneBandStayTwo", {{0, 0, 2, 2}}, {{3, 0, 5, 2}}, {{0, 0, 2, 2}, {3, 0, 5, 2}}},
        UnionCase{"TouchingSideBySideJoin", {{0, 0, 2, 2}}, {{2, 0, 5, 2}}, {{0, 0, 5, 2}}},
        UnionCase{"OverlappingInOneBandJoin", {{0, 0, 3, 2}}, {{1, 0, 5, 2}}, {{0, 0, 5, 2}}},
        UnionCase{"StackedWithSameSpansJoin", {{0, 0, 4, 2}}, {{0, 2, 4, 5}}, {{0, 0, 4, 5}}},
        UnionCase{"StackedWithOtherSpansStayBands", {{0, 0, 4, 2}}, {{1, 2, 4, 5}},
                  {{0, 0, 4, 2}, {1, 2, 4, 5}}},
        UnionCase{"GapBetweenBandsIsKept", {{0, 0, 4, 2}}, {{0, 3, 4, 5}}, {{0, 0, 4, 2}, {0, 3, 4, 5}}},
        UnionCase{"InsideIsAbsorbed", {{0, 0, 10, 10}}, {{2, 2, 5, 5}}, {{0, 0, 10, 10}}},
        UnionCase{"CrossMakesThreeBands", {{3, 0, 6, 9}}, {{0, 3, 9, 6}},
                  {{3, 0, 6, 3}, {0, 3, 9, 6}, {3, 6, 6, 9}}},
        UnionCase{"StaggeredSquares", {{0, 0, 4, 4}}, {{2, 2, 6, 6}}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        UnionCase{"EmptySecondKeepsFirst", {{0, 0, 2, 1}, {4, 0, 6, 1}}, {}, {{0, 0, 2, 1}, {4, 0, 6, 1}}},
        UnionCase{"EmptyFirstTakesSecond", {}, {{1, 1, 3, 3}}, {{1, 1, 3, 3}}},
        UnionCase{"BothEmpty", {}, {}, {}},
        UnionCase{"FillsTheHoleOfARing", {{0, 0, 6, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {0, 4, 6, 6}}, {{2, 2, 4, 4}},
                  {{0, 0, 6, 6}}},
        UnionCase{"LaterRowSplitsATallBand", {{0, 0, 2, 2}, {5, 0, 7, 2}}, {{9, 1, 10, 2}},
                  {{0, 0, 2, 1}, {5, 0, 7, 1}, {0, 1, 2, 2}, {5, 1, 7, 2}, {9, 1, 10, 2}}},
        UnionCase{"LastRunCompletesTheBandAbove", {{0, 0, 2, 1}, {5, 0, 7, 1}, {0, 1, 2, 2}}, {{5, 1, 7, 2}},
                  {{0, 0, 2, 2}, {5, 0, 7, 2}}},
        UnionCase{"NextRowWithSameSpanExtendsBand", {{1, 0, 3, 1}}, {{1, 1, 3, 2}}, {{1, 0, 3, 2}}},
        UnionCase{"AppendTouchingTheLastInBand", {{0, 0, 2, 1}}, {{2, 0, 4, 1}}, {{0, 0, 4, 1}}},
        UnionCase{"NegativeCoordinates", {{-5, -5, -1, -1}}, {{-1, -5, 3, -1}}, {{-5, -5, 3, -1}}},
        UnionCase{"SecondBeforeFirstInScanOrder", {{5, 5, 8, 8}}, {{0, 0, 2, 2}}, {{0, 0, 2, 2}, {5, 5, 8, 8}}},
        UnionCase{"SecondLeftOfLastInBand", {{4, 0, 6, 1}}, {{0, 0, 2, 1}}, {{0, 0, 2, 1}, {4, 0, 6, 1}}},
        UnionCase{"SecondTallerThanLastBand", {{0, 0, 2, 1}}, {{3, 0, 5, 3}},
                  {{0, 0, 2, 1}, {3, 0, 5, 1}, {3, 1, 5, 3}}},
        UnionCase{"InterleavedBands",
                  {{0, 0, 2, 2}, {6, 0, 8, 2}, {0, 4, 8, 6}},
                  {{1, 1, 7, 3}, {2, 5, 3, 7}},
                  {{0, 0, 2, 1}, {6, 0, 8, 1}, {0, 1, 8, 2}, {1, 2, 7, 3}, {0, 4, 8, 6}, {2, 6, 3, 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Random regions against a model that holds every pixel.

constexpr int kGrid = 20;

// Sizes start at 1, so the rectangle is never empty, and corners from -2 to 20 with sizes up to 8
// keep coordinates between -2 and 28. In so small an area, overlaps and shared edges come up
// often.
RECT RandomRect(std::mt19937& random) {
    std::uniform_int_distribution<int> coordinate(-2, kGrid);
    std::uniform_int_distribution<int> size(1, 8);
    // The two draws are made in order, left before top, so a seed gives the same rectangle on each
    // run.
    const int left = coordinate(random), top = coordinate(random);
    return {left, top, left + size(random), top + size(random)};
}

// A mask in scan order, one one-row rectangle per run, as the picture scan makes.
Rects RunsOfMask(const std::vector<std::vector<bool>>& mask) {
    Rects runs;
    for (int y = 0; y < static_cast<int>(mask.size()); ++y) {
        const auto& row = mask[y];
        for (int x = 0; x < static_cast<int>(row.size());) {
            if (!row[x]) { ++x; continue; }
            // The run is half open: x stops on the first clear pixel or at the row's end. Pixels 4
            // to 6 of row 3 become {4, 3, 7, 4}.
            const int start = x;
            while (x < static_cast<int>(row.size()) && row[x]) ++x;
            runs.push_back({start, y, x, y + 1});
        }
    }
    return runs;
}

// Adds the rectangles one at a time, with the growing region as both destination and first source.
// The order of the list is therefore the order in which CombineRgn meets the pieces, which the
// shuffled and sorted tests rely on.
GdiPtr<RegionData> UnionOfRects(const Rects& rects) {
    GdiPtr<RegionData> region(CreateRectRgn(0, 0, 0, 0));
    for (const RECT& r : rects) {
        GdiPtr<RegionData> piece(CreateRectRgn(r.left, r.top, r.right, r.bottom));
        CombineRgn(region.get(), region.get(), piece.get(), RGN_OR);
    }
    return region;
}

class RandomRegionTest : public region_model::LeakChecked<testing::TestWithParam<unsigned>> {};

TEST_P(RandomRegionTest, UnionOfRandomRectanglesCoversExactlyTheirPixels) {
    std::mt19937 random(GetParam());
    // The parentheses make a vector with the drawn number of rectangles, which the next line fills
    // in.
    Rects pieces(std::uniform_int_distribution<int>(1, 12)(random));
    for (RECT& r : pieces) r = RandomRect(random);

    GdiPtr<RegionData> region = UnionOfRects(pieces);
    EXPECT_TRUE(IsCanonical(region->rects));
    EXPECT_EQ(PixelsOf(region->rects), PixelsOf(pieces)) << "pieces: " << Describe(pieces);
}

TEST_P(RandomRegionTest, UnionOfTwoRegionsCoversBoth) {
    std::mt19937 random(GetParam());
    // Zero pieces are allowed here, so some seeds join an empty region with a full one, or two
    // empty ones.
    Rects piecesA(std::uniform_int_distribution<int>(0, 8)(random));
    Rects piecesB(std::uniform_int_distribution<int>(0, 8)(random));
    for (RECT& r : piecesA) r = RandomRect(random);
    for (RECT& r : piecesB) r = RandomRect(random);
    GdiPtr<RegionData> a = UnionOfRects(piecesA), b = UnionOfRects(piecesB);

    GdiPtr<RegionData> both(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(both.get(), a.get(), b.get(), RGN_OR);
    Rects all = piecesA;
    all.insert(all.end(), piecesB.begin(), piecesB.end());
    EXPECT_TRUE(IsCanonical(both->rects));
    EXPECT_EQ(PixelsOf(both->rects), PixelsOf(all));
    // Joining two finished regions and adding all the pieces one by one cover the same pixels, so
    // the lists must match rectangle for rectangle.
    EXPECT_EQ(both->rects, UnionOfRects(all)->rects) << "the same pixels gave another rectangle list";
}

TEST_P(RandomRegionTest, BuildingRowByRowMatchesAnyOtherOrder) {
    std::mt19937 random(GetParam());
    // The density is drawn once per seed, so some masks are sparse with many short runs and others
    // nearly full with long ones.
    std::bernoulli_distribution filled(std::uniform_real_distribution<double>(0.1, 0.95)(random));
    std::vector<std::vector<bool>> mask(kGrid, std::vector<bool>(kGrid));
    // Some rows repeat the one above so that bands grow taller and split again.
    for (int y = 0; y < kGrid; ++y) {
        // A copied row draws no new pixels; its spans equal those above, so the band must grow by
        // one row instead of a new one starting.
        if (y > 0 && std::bernoulli_distribution(0.4)(random)) mask[y] = mask[y - 1];
        else for (int x = 0; x < kGrid; ++x) mask[y][x] = filled(random);
    }
    Rects runs = RunsOfMask(mask);

    GdiPtr<RegionData> inScanOrder = UnionOfRects(runs);
    EXPECT_TRUE(IsCanonical(inScanOrder->rects));
    EXPECT_EQ(PixelsOf(inScanOrder->rects), PixelsOf(runs));
    // Joining can only merge the one-row runs into fewer rectangles; a longer list would mean that
    // a run had been split.
    EXPECT_LE(inScanOrder->rects.size(), runs.size());

    // This must come after the checks that use runs in scan order. The shuffled pieces arrive
    // above, below and between rows already placed, yet must lead to the same list.
    std::shuffle(runs.begin(), runs.end(), random);
    EXPECT_EQ(UnionOfRects(runs)->rects, inScanOrder->rects) << "shuffled runs gave another rectangle list";
}

// Sorted by top and then left, the pieces arrive in scan order, but unlike one-row runs they are
// up to 8 rows tall, so a later piece can cut into bands that are already there.
TEST_P(RandomRegionTest, TallRectanglesInScanOrderCoverTheirPixels) {
    std::mt19937 random(GetParam());
    Rects pieces(std::uniform_int_distribution<int>(1, 16)(random));
    for (RECT& r : pieces) r = RandomRect(random);
    std::sort(pieces.begin(), pieces.end(),
              [](const RECT& a, const RECT& b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });

    GdiPtr<RegionData> region = UnionOfRects(pieces);
    EXPECT_TRUE(IsCanonical(region->rects));
    EXPECT_EQ(PixelsOf(region->rects), PixelsOf(pieces)) << "pieces: " << Describe(pieces);
}

// The end of the range is excluded, so the seeds are 1 to 300, and each runs all four tests above.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomRegionTest, testing::Range(1u, 301u),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
