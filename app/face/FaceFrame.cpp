#include "FaceFrame.h"

#include "AlphaPicture.h"
#include "device_pixels.h"
#include "dib_image.h"

#include <algorithm>
#include <climits>
#include <ranges>
#include <cstring>

namespace {

// The smallest rectangle that holds the row pieces added, each from `left`
// to `right` inclusive on row `y`.
class BoundingBox {
public:
    void Add(int left, int right, int y) {
        top_ = std::min(top_, y);
        bottom_ = std::max(bottom_, y);
        left_ = std::min(left_, left);
        right_ = std::max(right_, right);
    }
    bool Empty() const { return bottom_ < 0; }
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    QRect Rect() const { return Empty() ? QRect() : QRect(QPoint(left_, top_), QPoint(right_, bottom_)); }

private:
    int top_ = INT_MAX, bottom_ = -1, left_ = INT_MAX, right_ = -1;
};

// Copies the pixels of a region from one image into another of the same size and format.
void CopyPixels(QImage& to, const QImage& from, const QRegion& region) {
    // Once, not per row: scanLine() checks for sharing every time.
    uchar* toBits = to.bits();
    const uchar* fromBits = from.constBits();
    const qsizetype toStride = to.bytesPerLine(), fromStride = from.bytesPerLine();
    for (const QRect& r : region) {
        const QRect area = r & to.rect() & from.rect();
        if (area.isEmpty()) continue;
        const std::size_t bytes = static_cast<std::size_t>(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(toBits + y * toStride + area.left() * 4, fromBits + y * fromStride + area.left() * 4, bytes);
    }
}

void CopyRuns(QImage& to, const QImage& from, std::vector<HandCoverage::Run>::const_iterator first,
              std::vector<HandCoverage::Run>::const_iterator last) {
    uchar* toBits = to.bits();
    const uchar* fromBits = from.constBits();
    const qsizetype toStride = to.bytesPerLine(), fromStride = from.bytesPerLine();
    for (const HandCoverage::Run& run : std::ranges::subrange(first, last))
        std::memcpy(toBits + run.y * toStride + run.left * 4, fromBits + run.y * fromStride + run.left * 4,
                    static_cast<std::size_t>(run.right - run.left) * 4);
}

// Puts back what was under these runs before they were filled, last run
// first, so that runs filled over others give back what those covered.
void UndoRuns(QImage& image, const std::vector<HandCoverage::Run>& runs, std::size_t first,
              const std::vector<QRgb>& under) {
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    std::size_t end = under.size();
    for (std::size_t i = runs.size(); i-- > first;) {
        const HandCoverage::Run& run = runs[i];
        const std::size_t width = static_cast<std::size_t>(run.right - run.left);
        end -= width;
        std::memcpy(bits + run.y * stride + run.left * 4, under.data() + end, width * 4);
    }
}

std::size_t PixelsIn(const std::vector<HandCoverage::Run>& runs, std::size_t first) {
    std::size_t pixels = 0;
    for (std::size_t i = first; i < runs.size(); ++i) pixels += static_cast<std::size_t>(runs[i].right - runs[i].left);
    return pixels;
}

// The bounding box of the pixels of these runs that differ between two frames of one size.
QRect ChangedRectInRuns(const QImage& before, const QImage& after, const std::vector<HandCoverage::Run>& runs) {
    const uchar* beforeBits = before.constBits();
    const uchar* afterBits = after.constBits();
    const qsizetype beforeStride = before.bytesPerLine(), afterStride = after.bytesPerLine();
    BoundingBox box;
    for (const HandCoverage::Run& run : runs) {
        const auto* a = reinterpret_cast<const QRgb*>(beforeBits + run.y * beforeStride);
        const auto* b = reinterpret_cast<const QRgb*>(afterBits + run.y * afterStride);
        // Most runs are of hands that stand where they stood.
        if (std::memcmp(a + run.left, b + run.left, static_cast<std::size_t>(run.right - run.left) * 4) == 0)
            continue;
        int x0 = run.left;
        while (a[x0] == b[x0]) ++x0;
        int x1 = run.right - 1;
        while (a[x1] == b[x1]) --x1;
        box.Add(x0, x1, run.y);
    }
    return box.Rect();
}

// Beyond this, what differs is kept as the whole frame: a window that stays
// unmapped for long must not grow the list tick by tick.
constexpr std::size_t kMostPendingRuns = std::size_t{1} << 16;

// Pixels of ground a band may take in beside the runs: larger bands send more
// of the ground beside a slanted hand, smaller ones more requests, each with
// its own header and the server's work.
// Measured on ticking hands, 128 sends about two thirds of the changed
// rectangle in four to seven requests.
constexpr long kBandWaste = 128;

}  // namespace

QRect ChangedRect(const QImage& before, const QImage& after, const QRegion& within) {
    if (before.size() != after.size() || before.format() != after.format()) return after.rect();
    QRect changed;
    const uchar* beforeBits = before.constBits();
    const uchar* afterBits = after.constBits();
    const qsizetype beforeStride = before.bytesPerLine(), afterStride = after.bytesPerLine();
    for (const QRect& r : within) {
        const QRect area = r & after.rect();
        if (area.isEmpty()) continue;
        const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
        BoundingBox box;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(beforeBits + y * beforeStride);
            const auto* b = reinterpret_cast<const QRgb*>(afterBits + y * afterStride);
            if (std::memcmp(a + area.left(), b + area.left(), rowBytes) == 0) continue;
            int x0 = area.left();
            while (a[x0] == b[x0]) ++x0;
            int x1 = area.right();
            while (a[x1] == b[x1]) --x1;
            box.Add(x0, x1, y);
        }
        changed |= box.Rect();
    }
    return changed;
}

void FaceFrame::Compose(const FaceLayout& layout, int width, int height, HBITMAP picture, qreal scale,
                        const FaceView& view) {
    // Converting the DIB costs more than all the drawing: do it once per picture.
    if (picture != pictureOf_) {
        picture_ = DibToQImage(picture);
        pictureOf_ = picture;
        devicePicture_ = QImage();
        ground_ = QImage();
    }
    const FaceGroundKey key = GroundKeyOf(layout, width, height, scale, view);
    if (ground_.isNull() || key != groundKey_) {
        if (alpha_) {
            const QSize device = DeviceSize(ZoomedSize(alpha_->Size(), view.scalePercent), scale);
            if (devicePicture_.size() != device) {
                devicePicture_ = alpha_->AtDeviceSize(device);
                if (alphaShow_ == AlphaShow::InsideOutline)
                    devicePicture_ = OpaqueInsideOutline(devicePicture_, qRgb(255, 255, 255));
            }
        } else {
            const QSize device = DeviceSize(ZoomedSize(picture_.size(), view.scalePercent), scale);
            if (devicePicture_.size() != device) devicePicture_ = ScaledToDevice(picture_, device);
        }
        ground_ = QImage();  // before the new one: two grounds at once would raise the peak
        frame_ = QImage();
        ground_ = ComposeFaceGround(layout, width, height, devicePicture_, scale, view,
                                    alpha_ && alphaShow_ == AlphaShow::Translucent);
        groundKey_ = key;
        // Needed again only for another ground, which is rare; on a scaled
        // screen it is as large as the frame.
        devicePicture_ = QImage();
    }
    const std::array<int, 8> stillHands{layout.centre.x,   layout.centre.y,   layout.hourEnd.x,
                                        layout.hourEnd.y,  layout.minuteEnd.x, layout.minuteEnd.y,
                                        static_cast<int>(layout.hourColor), static_cast<int>(layout.minuteColor)};
    const bool stillHandsUnmoved = stillHands == stillHands_;
    bool stillHandsInPlace = false;
    if (frame_.isNull()) {
        frame_ = ground_.copy();
        pending_ = QRegion(frame_.rect());
        pendingRuns_.clear();
    } else if (!drawn_.runs.empty()) {
        // Hour and minute hands that stand where they stood are neither put
        // back nor compared. What the second hand and disc covered of them
        // is given back from what was under them; failing that, they are put
        // back from the ground and filled again.
        const std::size_t first = stillHandsUnmoved ? drawn_.stillRuns : 0;
        if (stillHandsUnmoved && drawn_.underSecondHand.size() == PixelsIn(drawn_.runs, first)) {
            UndoRuns(frame_, drawn_.runs, first, drawn_.underSecondHand);
            stillHandsInPlace = true;
        } else {
            CopyRuns(frame_, ground_, drawn_.runs.begin() + static_cast<std::ptrdiff_t>(first), drawn_.runs.end());
        }
        pendingRuns_.insert(pendingRuns_.end(), drawn_.runs.begin() + static_cast<std::ptrdiff_t>(first),
                            drawn_.runs.end());
    } else {
        // The same holds for painted hands: in their boxes away from the
        // second hand's, the ground and the hands come back as they were.
        CopyPixels(frame_, ground_, handsArea_);
        pending_ |= stillHandsUnmoved ? drawn_.secondHandBoxes : handsArea_;
    }
    handsArea_ = DrawFaceHands(frame_, layout, view, &coverage_, coverSecondHand_, &drawn_, stillHandsInPlace);
    stillHands_ = stillHands;
    pending_ |= stillHandsUnmoved ? drawn_.secondHandBoxes : handsArea_;
    const std::size_t compared = !drawn_.runs.empty() && stillHandsUnmoved ? drawn_.stillRuns : 0;
    pendingRuns_.insert(pendingRuns_.end(), drawn_.runs.begin() + static_cast<std::ptrdiff_t>(compared),
                        drawn_.runs.end());
    if (pendingRuns_.size() > kMostPendingRuns) {
        pending_ = QRegion(frame_.rect());
        pendingRuns_.clear();
    }
}

bool FaceFrame::ScreenKnown() const {
    if (!keepScreenCopy_) return screenKnown_;
    return shown_.size() == frame_.size() && shown_.format() == frame_.format();
}

void FaceFrame::KeepScreenCopy(bool keep) {
    if (keep == keepScreenCopy_) return;
    keepScreenCopy_ = keep;
    ScreenUnknown();
}

QRect FaceFrame::ChangedRect() const {
    if (!keepScreenCopy_) {
        if (!screenKnown_) return frame_.rect();
        BoundingBox runs;
        for (const HandCoverage::Run& run : pendingRuns_) runs.Add(run.left, run.right - 1, run.y);
        return (pending_.boundingRect() | runs.Rect()) & frame_.rect();
    }
    const QRect changed = ::ChangedRect(shown_, frame_, pending_);
    if (pendingRuns_.empty() || shown_.size() != frame_.size() || shown_.format() != frame_.format()) return changed;
    return changed | ChangedRectInRuns(shown_, frame_, pendingRuns_);
}

const std::vector<QRect>& FaceFrame::PendingBands() {
    bands_.clear();
    if (!ScreenKnown()) {
        bands_.push_back(frame_.rect());
        return bands_;
    }
    for (const QRect& r : pending_) bands_.push_back(r & frame_.rect());
    if (pendingRuns_.empty()) return bands_;
    constexpr Span kNoSpan{INT_MAX, -1};
    if (rowSpans_.size() != static_cast<std::size_t>(frame_.height())) rowSpans_.assign(frame_.height(), kNoSpan);
    BoundingBox rows;
    const int height = frame_.height();
    for (const HandCoverage::Run& run : pendingRuns_) {
        if (run.y < 0 || run.y >= height) continue;
        Span& span = rowSpans_[run.y];
        span.left = std::min(span.left, run.left);
        span.right = std::max(span.right, run.right);
        rows.Add(run.left, run.right - 1, run.y);
    }
    const int bottom = rows.Bottom();
    for (int y = rows.Top(); y <= bottom;) {
        if (rowSpans_[y].right < 0) {
            ++y;
            continue;
        }
        const int first = y;
        int left = rowSpans_[y].left, right = rowSpans_[y].right;
        long drawn = right - left;
        rowSpans_[y++] = kNoSpan;
        for (; y <= bottom && rowSpans_[y].right >= 0; ++y) {
            const Span row = rowSpans_[y];
            const int wider = std::max(right, row.right) - std::min(left, row.left);
            if (static_cast<long>(wider) * (y + 1 - first) - (drawn + row.right - row.left) > kBandWaste) break;
            left = std::min(left, row.left);
            right = std::max(right, row.right);
            drawn += row.right - row.left;
            rowSpans_[y] = kNoSpan;
        }
        bands_.push_back(QRect(left, first, right - left, y - first) & frame_.rect());
    }
    return bands_;
}

void FaceFrame::Shown(const QRect& rect) {
    if (!keepScreenCopy_ && screenKnown_) {
        ++shownCount_;
        return;
    }
    Shown(QRegion(rect));
}

void FaceFrame::Shown(const QRegion& region) {
    ++shownCount_;
    if (!keepScreenCopy_) {
        if (!screenKnown_ && (QRegion(frame_.rect()) - region).isEmpty()) screenKnown_ = true;
    } else if (shown_.size() == frame_.size() && shown_.format() == frame_.format()) {
        CopyPixels(shown_, frame_, region);
    } else if ((QRegion(frame_.rect()) - region).isEmpty()) {
        shown_ = frame_.copy();
    }
}

void FaceFrame::Settled() {
    if (!ScreenKnown()) return;
    pending_ = QRegion();
    pendingRuns_.clear();
}

void FaceFrame::ScreenUnknown() {
    shown_ = QImage();
    screenKnown_ = false;
    pending_ = QRegion(frame_.rect());
    pendingRuns_.clear();
}

void FaceFrame::UseAlphaPicture(const AlphaPicture& picture, AlphaShow show) {
    ForgetPicture();
    alpha_ = &picture;
    alphaShow_ = show;
}

void FaceFrame::ForgetPicture() {
    alpha_ = nullptr;
    picture_ = QImage();
    devicePicture_ = QImage();
    pictureOf_ = nullptr;
    ground_ = QImage();
}
