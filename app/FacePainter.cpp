#include "FacePainter.h"

#include "ClockLook.h"
#include "device_pixels.h"

#include <QPainter>
#include <QPen>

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

// A painter on a face image, in the coordinates of the face's own pixels.
class LogicalPainter : public QPainter {
public:
    LogicalPainter(QImage& image, const FaceView& view)
        : QPainter(&image),
          scale_(view.scalePercent == 100 ? image.devicePixelRatio()
                                          : image.devicePixelRatio() * view.scalePercent / 100.0),
          smooth_(view.smooth) {
        setRenderHint(QPainter::Antialiasing, smooth_);
        if (view.scalePercent != 100) scale(view.scalePercent / 100.0, view.scalePercent / 100.0);
        if (smooth_) translate(kSmoothAlignment);
        else if (scale_ != 1) translate(DeviceAlignment(scale_));
    }
    // The device pixels of a logical box: LineReachOf and the disc's box
    // already leave room for the pen.
    QRect DeviceBox(const QRect& logical) const {
        if (scale_ == 1 && !smooth_) return logical;
        const QRectF shifted = QRectF(logical).translated(smooth_ ? kSmoothAlignment : DeviceAlignment(scale_));
        const QRectF device(shifted.topLeft() * scale_, shifted.size() * scale_);
        const QRect aligned = device.toAlignedRect();
        return smooth_ ? aligned.adjusted(-kSmoothReach, -kSmoothReach, kSmoothReach, kSmoothReach) : aligned;
    }

private:
    qreal scale_;  // device pixels per pixel of the face
    bool smooth_;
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
                         const FaceView& view) {
    QImage image(DeviceSize(ZoomedSize(QSize(width, height), view.scalePercent), scale), QImage::Format_RGB32);
    image.fill(Qt::white);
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

QRegion DrawFaceHands(QImage& image, const FaceLayout& f, const FaceView& view) {
    LogicalPainter painter(image, view);
    QRegion box;
    painter.setPen(SolidPen(f.hourColor, kHourPenWidth));
    painter.drawLine(P(f.centre), P(f.hourEnd));
    box |= painter.DeviceBox(LineBox(f.centre, f.hourEnd, kHourPenWidth));
    painter.setPen(SolidPen(f.minuteColor, kMinutePenWidth));
    painter.drawLine(P(f.centre), P(f.minuteEnd));
    box |= painter.DeviceBox(LineBox(f.centre, f.minuteEnd, kMinutePenWidth));
    if (f.drawSecondHand) {
        painter.setPen(SolidPen(f.secondColor, kSecondPenWidth));
        painter.drawLine(P(f.centre), P(f.secondEnd));
        box |= painter.DeviceBox(LineBox(f.centre, f.secondEnd, kSecondPenWidth));
        painter.setBrush(ColorFromTable(f.secondColor));
        const QRect disc = EllipseRect(f.centreDisc);
        painter.drawEllipse(disc);
        box |= painter.DeviceBox(disc.adjusted(-kPenSlack, -kPenSlack, kPenSlack, kPenSlack));
    }
    return box & image.rect();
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
