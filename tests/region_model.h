// Helpers shared by the region tests: the pixel set a region covers, and a
// check of the banded form that every region must keep.
#pragma once

#include "gdi.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace region_model {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

inline PixelSet PixelsOf(const std::vector<RECT>& rects) {
    PixelSet pixels;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.insert({x, y});
    return pixels;
}

inline std::string Describe(const std::vector<RECT>& rects) {
    std::ostringstream out;
    for (const RECT& r : rects) out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "} ";
    return out.str();
}

// Bands sorted by top and apart; within a band equal top and bottom, sorted,
// neither overlapping nor touching; touching bands never hold the same spans.
inline testing::AssertionResult IsCanonical(const std::vector<RECT>& rects) {
    std::size_t previousStart = 0;
    bool havePrevious = false;
    for (std::size_t i = 0; i < rects.size();) {
        std::size_t j = i;
        for (; j < rects.size() && rects[j].top == rects[i].top; ++j) {
            const RECT& r = rects[j];
            if (r.left >= r.right || r.top >= r.bottom)
                return testing::AssertionFailure() << "empty rectangle at " << j << ": " << Describe(rects);
            if (r.bottom != rects[i].bottom)
                return testing::AssertionFailure() << "uneven band at " << j << ": " << Describe(rects);
            if (j > i && rects[j - 1].right >= r.left)
                return testing::AssertionFailure() << "overlapping or touching at " << j << ": " << Describe(rects);
        }
        if (havePrevious) {
            const RECT& above = rects[previousStart];
            if (above.bottom > rects[i].top)
                return testing::AssertionFailure() << "bands out of order at " << i << ": " << Describe(rects);
            bool same = above.bottom == rects[i].top && i - previousStart == j - i;
            for (std::size_t k = 0; same && k < j - i; ++k)
                same = rects[previousStart + k].left == rects[i + k].left &&
                       rects[previousStart + k].right == rects[i + k].right;
            if (same)
                return testing::AssertionFailure() << "bands not coalesced at " << i << ": " << Describe(rects);
        }
        previousStart = i;
        havePrevious = true;
        i = j;
    }
    return testing::AssertionSuccess();
}

// Every test leaves as many live GDI objects as it found.
template <class Base = testing::Test>
class LeakChecked : public Base {
protected:
    void SetUp() override { objectsBefore_ = GdiObjectCount(); }
    void TearDown() override { EXPECT_EQ(GdiObjectCount(), objectsBefore_) << "a GDI object was not released"; }

private:
    long objectsBefore_ = 0;
};

}  // namespace region_model
