#include "FacePainter.h"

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

// A painter on a face image, in the window's logical pixels.
class LogicalPainter : public QPainter {
public:
    explicit LogicalPainter(QImage& image) : QPainter(&image), scale_(image.devicePixelRatio()) {
        setRenderHint(QPainter::Antialiasing, false);
        if (scale_ != 1) translate(DeviceAlignment(scale_));
    }
    // The device pixels of a logical box: LineReachOf and the disc's box
    // already leave room for the pen.
    QRect DeviceBox(const QRect& logical) const {
        if (scale_ == 1) return logical;
        const QRectF shifted = QRectF(logical).translated(DeviceAlignment(scale_));
        const QRectF device(shifted.topLeft() * scale_, shifted.size() * scale_);
        return device.toAlignedRect();
    }

private:
    qreal scale_;
};

}  // namespace

QColor ColorFromTable(std::uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

QImage ComposeFaceGround(const FaceLayout& f, int width, int height, const QImage& devicePicture, qreal scale,
                         bool translucent) {
    QImage image(DeviceSize(QSize(width, height), scale),
                 translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(translucent ? Qt::transparent : Qt::white);
    if (!devicePicture.isNull()) {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), devicePicture, image.rect());
    }
    image.setDevicePixelRatio(scale);

    if (f.drawMarks) {
        LogicalPainter painter(image);
        painter.setPen(SolidPen(f.markColor, kMarkPenWidth));
        painter.setBrush(ColorFromTable(f.markColor));
        for (const FaceBox& box : f.markBoxes) painter.drawEllipse(EllipseRect(box));
    }
    return image;
}

QRegion DrawFaceHands(QImage& image, const FaceLayout& f) {
    LogicalPainter painter(image);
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

QImage ComposeFaceImage(const FaceLayout& f, int width, int height, const QImage& picture, qreal scale) {
    QImage image = ComposeFaceGround(f, width, height, ScaledToDevice(picture, DeviceSize(picture.size(), scale)), scale);
    DrawFaceHands(image, f);
    return image;
}

FaceGroundKey GroundKeyOf(const FaceLayout& f, int width, int height, qreal scale) {
    return {width, height, scale, f.drawMarks, f.markColor, f.markBoxes};
}
