#include "FacePainter.h"

#include "ClockLook.h"
#include "device_pixels.h"

#include <QPainter>
#include <QPen>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

QRect Q(const FaceRect& r) { return QRect(r.left, r.top, r.width, r.height); }

QRect EllipseRect(const FaceBox& box) { return Q(EllipseRectOf(box)); }

QPen SolidPen(std::uint32_t color, int width) {
    return QPen(ColorFromTable(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPoint P(FacePoint p) { return {p.x, p.y}; }

QRect LineBox(FacePoint a, FacePoint b, int width) { return Q(LineReachOf(a, b, width)); }

// Aliased drawing at scale 1 puts a point of integer coordinates on the
// pixel right and below it. Scaled, the same point would land a little up
// and left of that pixel's device pixels; this shift centres it on them.
QPointF DeviceAlignment(qreal scale) { return QPointF(0.5 - 0.5 / scale, 0.5 - 0.5 / scale); }

// Shifted by half a pixel, anti-aliased drawing centres a point of integer
// coordinates on the pixel right and below it, where aliased drawing puts it.
constexpr QPointF kSmoothAlignment(0.5, 0.5);

// Anti-aliasing may touch part of a device pixel beyond the pen's edge.
constexpr int kSmoothReach = 1;

// How the face's own pixels map onto an image's device pixels.
class FaceMapping {
public:
    FaceMapping(const QImage& image, const FaceView& view)
        : scale_(view.scalePercent == 100 ? image.devicePixelRatio()
                                          : image.devicePixelRatio() * view.scalePercent / 100.0),
          smooth_(view.smooth) {}
    // The device pixels of a logical box: LineReachOf and the disc's box
    // already leave room for the pen.
    QRect DeviceBox(const QRect& logical) const {
        if (scale_ == 1 && !smooth_) return logical;
        const QRectF shifted = QRectF(logical).translated(smooth_ ? kSmoothAlignment : DeviceAlignment(scale_));
        const QRectF device(shifted.topLeft() * scale_, shifted.size() * scale_);
        const QRect aligned = device.toAlignedRect();
        return smooth_ ? aligned.adjusted(-kSmoothReach, -kSmoothReach, kSmoothReach, kSmoothReach) : aligned;
    }
    qreal Scale() const { return scale_; }

private:
    qreal scale_;  // device pixels per pixel of the face
    bool smooth_;
};

// A painter on a face image, in the coordinates of the face's own pixels.
// The image may be a piece of the face whose first pixel is the face's
// device pixel `deviceOrigin`.
class LogicalPainter : public QPainter, public FaceMapping {
public:
    LogicalPainter(QImage& image, const FaceView& view, QPoint deviceOrigin = {})
        : QPainter(&image), FaceMapping(image, view) {
        if (!deviceOrigin.isNull()) translate(-QPointF(deviceOrigin) / image.devicePixelRatio());
        setRenderHint(QPainter::Antialiasing, view.smooth);
        if (view.scalePercent != 100) scale(view.scalePercent / 100.0, view.scalePercent / 100.0);
        if (view.smooth) translate(kSmoothAlignment);
        else if (Scale() != 1) translate(DeviceAlignment(Scale()));
    }
};

enum ShapeKind { kLineShape, kDiscShape };

// Fills a hand or the disc from its coverage, found first, when new, by
// drawing it in white on black with the face's own mapping, on an image of
// its box only. A pen thinner than a device pixel is drawn in part, blended:
// such a shape is always drawn by the painter.
// The first pixel from `from` on that is not `value`; `end` when there is
// none. Most of a traced box is untouched, so four pixels are compared at once.
const QRgb* FirstOtherThan(const QRgb* from, const QRgb* end, QRgb value) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(value));
    for (; end - from >= 4; from += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(four, wanted)));
        if (same != 0xFFFFu) return from + std::countr_one(same) / 4;
    }
#endif
    while (from != end && *from == value) ++from;
    return from;
}

class CoveredPainter {
public:
    // The runs filled go to `filled`, kept by the caller so that a tick allocates nothing.
    CoveredPainter(QImage& image, const FaceView& view, HandCoverage& coverage,
                   std::vector<HandCoverage::Run>& filled)
        : image_(image), view_(view), mapping_(image, view), coverage_(coverage), filled_(filled) {
        coverage_.Use(image.size(), image.devicePixelRatio(), view.scalePercent);
        filled_.clear();
    }
    // The runs filled so far, while every shape was filled from its coverage.
    bool AllFilled() const { return allFilled_; }
    const std::vector<HandCoverage::Run>& Filled() const { return filled_; }
    // The next shapes stand in the image already: only their runs are noted.
    void InPlace(bool inPlace) { inPlace_ = inPlace; }
    // The pixels the next shapes fill are noted here first, in the order filled.
    void KeepWhatIsUnder(std::vector<QRgb>* under) { under_ = under; }

    QRect Line(FacePoint a, FacePoint b, std::uint32_t color, int width) {
        const QRect box = mapping_.DeviceBox(LineBox(a, b, width));
        Fill({kLineShape, a.x, a.y, b.x, b.y, width}, box, color, [&](QPainter& painter, std::uint32_t c) {
            painter.setPen(SolidPen(c, width));
            painter.drawLine(P(a), P(b));
        });
        return box;
    }
    QRect Disc(const QRect& disc, std::uint32_t color, int penWidth) {
        const QRect box = mapping_.DeviceBox(disc.adjusted(-kPenSlack, -kPenSlack, kPenSlack, kPenSlack));
        Fill({kDiscShape, disc.left(), disc.top(), disc.width(), disc.height(), penWidth}, box, color,
             [&](QPainter& painter, std::uint32_t c) {
                 painter.setPen(SolidPen(c, penWidth));
                 painter.setBrush(ColorFromTable(c));
                 painter.drawEllipse(disc);
             });
        return box;
    }

private:
    static constexpr std::uint32_t kTraceColor = 0xFFFFFF;
    static constexpr QRgb kUntouched = 0xFF000000, kTraced = 0xFFFFFFFF;
    static constexpr int kTraceMargin = 2;

    template <class Draw>
    void Fill(const HandCoverage::Shape& shape, const QRect& box, std::uint32_t color, Draw draw) {
        const HandCoverage::Pixels* pixels = coverage_.Find(shape);
        // Traced on its box, a new shape costs about what painting it does.
        if (!pixels) pixels = &coverage_.Keep(shape, Trace(box, draw));
        if (!pixels || !pixels->exact) {
            LogicalPainter painter(image_, view_);
            draw(painter, color);
            allFilled_ = false;
            return;
        }
        if (allFilled_) filled_.insert(filled_.end(), pixels->runs.begin(), pixels->runs.end());
        if (inPlace_) return;
        const QRgb pixel = ColorFromTable(color).rgb();  // opaque: the same in RGB32 and premultiplied ARGB32
        uchar* bits = image_.bits();
        const qsizetype stride = image_.bytesPerLine();
        // Grown once for the whole shape: a run is a few pixels, and growing
        // the vector run by run cost more than the copying.
        QRgb* under = nullptr;
        if (under_) {
            const std::size_t at = under_->size();
            under_->resize(at + pixels->count);
            under = under_->data() + at;
        }
        for (const HandCoverage::Run& run : pixels->runs) {
            QRgb* from = reinterpret_cast<QRgb*>(bits + run.y * stride) + run.left;
            const auto width = static_cast<std::size_t>(run.right - run.left);
            if (under) {
                std::memcpy(under, from, width * sizeof(QRgb));
                under += width;
            }
            std::fill_n(from, width, pixel);
        }
    }
    template <class Draw>
    HandCoverage::Pixels Trace(const QRect& box, Draw draw) {
        // A margin keeps the image's edge, where the painter clips, off the shape.
        const QRect within = box & image_.rect();
        const QRect canvas = within.adjusted(-kTraceMargin, -kTraceMargin, kTraceMargin, kTraceMargin);
        QImage blank(canvas.size(), QImage::Format_RGB32);
        blank.setDevicePixelRatio(image_.devicePixelRatio());
        blank.fill(kUntouched);
        {
            LogicalPainter painter(blank, view_, canvas.topLeft());
            draw(painter, kTraceColor);
        }
        HandCoverage::Pixels pixels;
        for (int y = within.top(); y <= within.bottom(); ++y) {
            const QRgb* row =
                reinterpret_cast<const QRgb*>(blank.constScanLine(y - canvas.top())) + (within.left() - canvas.left());
            const QRgb* const end = row + within.width();
            for (const QRgb* from = FirstOtherThan(row, end, kUntouched); from != end;
                 from = FirstOtherThan(from, end, kUntouched)) {
                const QRgb* to = from;
                for (; to != end && *to != kUntouched; ++to)
                    if (*to != kTraced) return {false, {}};
                const int left = within.left() + static_cast<int>(from - row);
                pixels.runs.push_back({y, left, left + static_cast<int>(to - from)});
                pixels.count += static_cast<std::size_t>(to - from);
                from = to;
            }
        }
        return pixels;
    }

    QImage& image_;
    const FaceView& view_;
    FaceMapping mapping_;
    HandCoverage& coverage_;
    std::vector<HandCoverage::Run>& filled_;
    bool allFilled_ = true;
    bool inPlace_ = false;
    std::vector<QRgb>* under_ = nullptr;
};

// What the coverage may hold before it starts again: many times what a
// minute of ticking on a large dial needs.
constexpr std::size_t kCoverageBytes = std::size_t{4} << 20;

// The hands in drawing order: three lines from the centre, then the disc
// over them. The second hand's pieces are drawn only on a face that has one,
// and over what a tick keeps of the still hands.
struct HandPiece {
    const FacePoint FaceLayout::*end;  // null for the centre disc
    const std::uint32_t FaceLayout::*color;
    int penWidth;
    bool ofSecondHand;
};
constexpr HandPiece kHandPieces[] = {
    {&FaceLayout::hourEnd, &FaceLayout::hourColor, kHourPenWidth, false},
    {&FaceLayout::minuteEnd, &FaceLayout::minuteColor, kMinutePenWidth, false},
    {&FaceLayout::secondEnd, &FaceLayout::secondColor, kSecondPenWidth, true},
    {nullptr, &FaceLayout::secondColor, kSecondPenWidth, true},
};

}  // namespace

QColor ColorFromTable(std::uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

QSize ZoomedSize(QSize own, int scalePercent) {
    if (scalePercent == 100) return own;
    return {ZoomedLength(own.width(), scalePercent), ZoomedLength(own.height(), scalePercent)};
}

QImage ComposeFaceGround(const FaceLayout& f, int width, int height, const QImage& devicePicture, qreal scale,
                         const FaceView& view, bool translucent) {
    QImage image(DeviceSize(ZoomedSize(QSize(width, height), view.scalePercent), scale),
                 translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(translucent ? Qt::transparent : Qt::white);
    if (!devicePicture.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), devicePicture, image.rect());
    }
    image.setDevicePixelRatio(scale);

    if (f.drawMarks) {
        LogicalPainter painter(image, view);
        painter.setPen(SolidPen(f.markColor, kMarkPenWidth));
        painter.setBrush(ColorFromTable(f.markColor));
        for (const FaceBox& box : f.markBoxes) painter.drawEllipse(EllipseRect(box));
    }
    return image;
}

void HandCoverage::Use(QSize deviceSize, qreal scale, int scalePercent) {
    if (deviceSize == size_ && scale == scale_ && scalePercent == scalePercent_) return;
    size_ = deviceSize;
    scale_ = scale;
    scalePercent_ = scalePercent;
    shapes_.clear();
    bytes_ = 0;
}

const HandCoverage::Pixels* HandCoverage::Find(const Shape& shape) const {
    const auto found = shapes_.find(shape);
    return found == shapes_.end() ? nullptr : &found->second;
}

const HandCoverage::Pixels& HandCoverage::Keep(const Shape& shape, Pixels pixels) {
    const std::size_t bytes = pixels.runs.size() * sizeof(Run) + sizeof(Shape) + 64;
    if (bytes_ + bytes > kCoverageBytes) {
        shapes_.clear();
        bytes_ = 0;
    }
    bytes_ += bytes;
    return shapes_[shape] = std::move(pixels);
}

QRegion DrawFaceHands(QImage& image, const FaceLayout& f, const FaceView& view, HandCoverage* coverage,
                      bool coverSecondHand, DrawnHands* drawn, bool stillHandsInPlace) {
    DrawnHands unused;
    DrawnHands& out = drawn ? *drawn : unused;
    out.runs.clear();
    out.stillRuns = 0;
    out.secondHandBoxes = QRegion();
    out.underSecondHand.clear();
    const bool covered = coverage && !view.smooth &&
                         (image.format() == QImage::Format_RGB32 ||
                          image.format() == QImage::Format_ARGB32_Premultiplied);
    // Each piece's device box, by its place in the table; regions are made
    // from them only when the exact pixels are not had.
    std::array<QRect, std::size(kHandPieces)> boxes;
    // The still hands first, then the second hand over them; `draw` gives a piece's box.
    const auto drawPieces = [&](bool ofSecondHand, const auto& draw) {
        if (ofSecondHand && !f.drawSecondHand) return;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (kHandPieces[i].ofSecondHand == ofSecondHand) boxes[i] = draw(kHandPieces[i]);
        }
    };
    if (covered && (coverSecondHand || !f.drawSecondHand)) {
        CoveredPainter painter(image, view, *coverage, out.runs);
        const auto draw = [&](const HandPiece& hand) {
            return hand.end ? painter.Line(f.centre, f.*hand.end, f.*hand.color, hand.penWidth)
                            : painter.Disc(EllipseRect(f.centreDisc), f.*hand.color, hand.penWidth);
        };
        painter.InPlace(stillHandsInPlace);
        drawPieces(false, draw);
        painter.InPlace(false);
        const std::size_t hourAndMinuteRuns = painter.Filled().size();
        painter.KeepWhatIsUnder(&out.underSecondHand);
        drawPieces(true, draw);
        // The exact pixels spare the caller the boxes' area and the regions' arithmetic.
        if (drawn && painter.AllFilled()) {
            out.stillRuns = hourAndMinuteRuns;
            return {};
        }
        out.runs.clear();
        out.underSecondHand.clear();
    } else {
        LogicalPainter painter(image, view);
        const auto draw = [&](const HandPiece& hand) {
            painter.setPen(SolidPen(f.*hand.color, hand.penWidth));
            if (hand.end) {
                painter.drawLine(P(f.centre), P(f.*hand.end));
                return painter.DeviceBox(LineBox(f.centre, f.*hand.end, hand.penWidth));
            }
            painter.setBrush(ColorFromTable(f.*hand.color));
            const QRect disc = EllipseRect(f.centreDisc);
            painter.drawEllipse(disc);
            return painter.DeviceBox(disc.adjusted(-kPenSlack, -kPenSlack, kPenSlack, kPenSlack));
        };
        drawPieces(false, draw);
        drawPieces(true, draw);
    }
    QRegion box;
    QRegion secondHandBox;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        box |= boxes[i] & image.rect();
        if (drawn && kHandPieces[i].ofSecondHand) secondHandBox |= boxes[i];
    }
    if (drawn) drawn->secondHandBoxes = secondHandBox & image.rect();
    return box;
}

QImage ComposeFaceImage(const FaceLayout& f, int width, int height, const QImage& picture, qreal scale,
                        const FaceView& view) {
    const QSize device = DeviceSize(ZoomedSize(picture.size(), view.scalePercent), scale);
    QImage image = ComposeFaceGround(f, width, height, ScaledToDevice(picture, device), scale, view);
    DrawFaceHands(image, f, view);
    return image;
}

FaceGroundKey GroundKeyOf(const FaceLayout& f, int width, int height, qreal scale, const FaceView& view) {
    return {width, height, scale, view, f.drawMarks, f.markColor, f.markBoxes};
}
