#include "gdi.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace {

using Rects = std::vector<RECT>;

// One band of a region: the rectangles [first, last) share top and bottom.
struct Band {
    std::size_t first;
    std::size_t last;
};

std::vector<Band> BandsOf(const Rects& rects) {
    std::vector<Band> bands;
    for (std::size_t i = 0; i < rects.size();) {
        std::size_t j = i + 1;
        while (j < rects.size() && rects[j].top == rects[i].top) ++j;
        bands.push_back({i, j});
        i = j;
    }
    return bands;
}

bool SameSpans(const Rects& rects, std::size_t a, std::size_t b, std::size_t count) {
    // Compared from the end: when a band has just grown, its last span is the
    // one most likely to differ.
    for (std::size_t k = count; k-- > 0;) {
        if (rects[a + k].left != rects[b + k].left || rects[a + k].right != rects[b + k].right)
            return false;
    }
    return true;
}

// Builds canonical banded rectangles: each band is appended with its spans,
// and a band that touches the one above with the same spans is folded into it.
class BandWriter {
public:
    explicit BandWriter(Rects& out) : out_(out) {}

    void Begin(LONG top, LONG bottom) {
        top_ = top;
        bottom_ = bottom;
        start_ = out_.size();
    }

    void Span(LONG left, LONG right) {
        if (out_.size() > start_ && out_.back().right >= left) {
            out_.back().right = std::max(out_.back().right, right);
            return;
        }
        out_.push_back({left, top_, right, bottom_});
    }

    void End() {
        const std::size_t count = out_.size() - start_;
        if (count == 0) return;
        if (hasPrevious_ && previousBottom_ == top_ && start_ - previousStart_ == count &&
            SameSpans(out_, previousStart_, start_, count)) {
            out_.resize(start_);
            for (std::size_t i = previousStart_; i < start_; ++i) out_[i].bottom = bottom_;
        } else {
            previousStart_ = start_;
            hasPrevious_ = true;
        }
        previousBottom_ = bottom_;
    }

private:
    Rects& out_;
    LONG top_ = 0;
    LONG bottom_ = 0;
    std::size_t start_ = 0;
    std::size_t previousStart_ = 0;
    LONG previousBottom_ = 0;
    bool hasPrevious_ = false;
};

// The union of two sorted span lists of the same band height.
void MergeSpans(BandWriter& writer, std::span<const RECT> a, std::span<const RECT> b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const RECT& next = (j == b.size() || (i < a.size() && a[i].left <= b[j].left)) ? a[i++] : b[j++];
        writer.Span(next.left, next.right);
    }
}

// The general union: a sweep down both band lists, one output band for every
// stretch of rows in which the set of source bands does not change.
Rects UnionOf(const Rects& a, const Rects& b) {
    const std::vector<Band> bandsA = BandsOf(a);
    const std::vector<Band> bandsB = BandsOf(b);
    Rects out;
    out.reserve(a.size() + b.size());
    BandWriter writer(out);

    std::size_t i = 0, j = 0;
    LONG y = std::min(a.front().top, b.front().top);
    while (i < bandsA.size() || j < bandsB.size()) {
        if (i < bandsA.size() && a[bandsA[i].first].bottom <= y) { ++i; continue; }
        if (j < bandsB.size() && b[bandsB[j].first].bottom <= y) { ++j; continue; }

        const bool haveA = i < bandsA.size();
        const bool haveB = j < bandsB.size();
        const LONG topA = haveA ? std::max(a[bandsA[i].first].top, y) : 0;
        const LONG topB = haveB ? std::max(b[bandsB[j].first].top, y) : 0;
        const LONG top = !haveA ? topB : !haveB ? topA : std::min(topA, topB);
        const bool inA = haveA && topA == top;
        const bool inB = haveB && topB == top;

        // The stretch ends where an active band ends or a waiting one begins.
        LONG bottom = inA ? a[bandsA[i].first].bottom : b[bandsB[j].first].bottom;
        if (haveA) bottom = std::min(bottom, inA ? a[bandsA[i].first].bottom : topA);
        if (haveB) bottom = std::min(bottom, inB ? b[bandsB[j].first].bottom : topB);

        std::span<const RECT> spansA, spansB;
        if (inA) spansA = std::span<const RECT>(a).subspan(bandsA[i].first, bandsA[i].last - bandsA[i].first);
        if (inB) spansB = std::span<const RECT>(b).subspan(bandsB[j].first, bandsB[j].last - bandsB[j].first);
        writer.Begin(top, bottom);
        MergeSpans(writer, spansA, spansB);
        writer.End();
        y = bottom;
    }
    return out;
}

// The start of the last band.
std::size_t LastBandStart(const Rects& rects) {
    std::size_t start = rects.size() - 1;
    while (start > 0 && rects[start - 1].top == rects.back().top) --start;
    return start;
}

// After the last band changed: fold it into the band above when they touch
// and hold the same spans.
void CoalesceLastBand(Rects& rects, std::size_t start) {
    if (start == 0) return;
    const std::size_t count = rects.size() - start;
    const LONG top = rects[start].top;
    std::size_t previous = start - 1;
    if (rects[previous].bottom != top) return;
    const LONG previousTop = rects[previous].top;
    while (previous > 0 && rects[previous - 1].top == previousTop) --previous;
    if (start - previous != count || !SameSpans(rects, previous, start, count)) return;
    const LONG bottom = rects.back().bottom;
    rects.resize(start);
    for (std::size_t i = previous; i < start; ++i) rects[i].bottom = bottom;
}

// Adds r when it lies after every rectangle of rects in scan order, which is
// how a region is built row by row: amortised constant work per rectangle.
// False, with rects unchanged, when r does not fit that pattern.
bool AppendInScanOrder(Rects& rects, RECT r) {
    const std::size_t start = LastBandStart(rects);
    const LONG bandTop = rects[start].top;
    const LONG bandBottom = rects[start].bottom;
    const RECT last = rects.back();

    if (r.top >= bandBottom) {
        rects.push_back(r);
        CoalesceLastBand(rects, rects.size() - 1);
        return true;
    }
    if (r.top < bandTop || r.bottom != bandBottom || r.left < last.right) return false;

    std::size_t newBand = start;
    if (r.top > bandTop) {
        // r starts inside a band that spans several rows: split the band so
        // that r can join its lower part.
        const std::size_t count = rects.size() - start;
        rects.reserve(rects.size() + count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            RECT lower = rects[start + i];
            lower.top = r.top;
            rects[start + i].bottom = r.top;
            rects.push_back(lower);
        }
        newBand = start + count;
    }
    if (r.left == rects.back().right) rects.back().right = r.right;
    else rects.push_back(r);
    CoalesceLastBand(rects, newBand);
    return true;
}

int Complexity(const Rects& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

RECT RegionData::bounds() const {
    if (rects.empty()) return {0, 0, 0, 0};
    RECT box{rects.front().left, rects.front().top, rects.front().right, rects.back().bottom};
    for (const RECT& r : rects) {
        box.left = std::min(box.left, r.left);
        box.right = std::max(box.right, r.right);
    }
    return box;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = new RegionData;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left != right && top != bottom) region->rects.push_back({left, top, right, bottom});
    return region;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    if (dest == nullptr || src1 == nullptr || src2 == nullptr || mode != RGN_OR) return RGN_ERROR;

    const Rects& a = src1->rects;
    const Rects& b = src2->rects;
    if (b.empty() || a.empty()) {
        const Rects& only = b.empty() ? a : b;
        if (&dest->rects != &only) dest->rects = only;
        return Complexity(dest->rects);
    }
    if (b.size() == 1) {
        if (dest == src1) {
            if (AppendInScanOrder(dest->rects, b.front())) return Complexity(dest->rects);
        } else {
            Rects appended = a;
            if (AppendInScanOrder(appended, b.front())) {
                dest->rects = std::move(appended);
                return Complexity(dest->rects);
            }
        }
    }
    dest->rects = UnionOf(a, b);
    return Complexity(dest->rects);
}
