#include "FacePainter.h"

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

}  // namespace

QColor ColorFromTable(std::uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

QImage ComposeFaceGround(const FaceLayout& f, int width, int height, const QImage& picture) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (!picture.isNull()) painter.drawImage(QPoint(0, 0), picture, QRect(0, 0, width, height));

    if (f.drawMarks) {
        painter.setPen(SolidPen(f.markColor, kMarkPenWidth));
        painter.setBrush(ColorFromTable(f.markColor));
        for (const FaceBox& box : f.markBoxes) painter.drawEllipse(EllipseRect(box));
    }
    return image;
}

QRegion DrawFaceHands(QImage& image, const FaceLayout& f) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QRegion box;
    painter.setPen(SolidPen(f.hourColor, kHourPenWidth));
    painter.drawLine(P(f.centre), P(f.hourEnd));
    box |= LineBox(f.centre, f.hourEnd, kHourPenWidth);
    painter.setPen(SolidPen(f.minuteColor, kMinutePenWidth));
    painter.drawLine(P(f.centre), P(f.minuteEnd));
    box |= LineBox(f.centre, f.minuteEnd, kMinutePenWidth);
    if (f.drawSecondHand) {
        painter.setPen(SolidPen(f.secondColor, kSecondPenWidth));
        painter.drawLine(P(f.centre), P(f.secondEnd));
        box |= LineBox(f.centre, f.secondEnd, kSecondPenWidth);
        painter.setBrush(ColorFromTable(f.secondColor));
        const QRect disc = EllipseRect(f.centreDisc);
        painter.drawEllipse(disc);
        box |= disc.adjusted(-2, -2, 2, 2);
    }
    return box & image.rect();
}

QImage ComposeFaceImage(const FaceLayout& f, int width, int height, const QImage& picture) {
    QImage image = ComposeFaceGround(f, width, height, picture);
    DrawFaceHands(image, f);
    return image;
}

FaceGroundKey GroundKeyOf(const FaceLayout& f, int width, int height) {
    return {width, height, f.drawMarks, f.markColor, f.markBoxes};
}
