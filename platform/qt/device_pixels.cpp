/*
 * Converts sizes, rectangles, positions and margins between logical and device pixels, and
 * resamples pictures to a device size. Sizes and margins are multiplied or divided by the scale
 * alone, while positions are scaled about the top-left of the window's screen, so a position must
 * not go through the size functions. BaseSizeKeeping relies on DeviceSize for the rounding it has
 * to reproduce.
 */
#include "device_pixels.h"

#include "pixel_scale.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

QSize DeviceSize(QSize logical, qreal scale) {
    if (scale == 1) return logical;
    // Each side is rounded by itself: 101 by 51 at 1.5 becomes 152 by 77.
    return {qRound(logical.width() * scale), qRound(logical.height() * scale)};
}

QSize DeviceSize(const QWidget& window) { return DeviceSize(window.size(), window.devicePixelRatioF()); }

QSize BaseSizeKeeping(QSize logical, qreal scale) {
    // At least 1, since a scale below 0.5 would round to 0 and the remainder below would divide by
    // zero.
    const int step = std::max(1, qRound(scale));
    const QSize device = DeviceSize(logical, scale);
    auto base = [&](int deviceLength) {
        // Takes the smallest base that leaves a whole number of steps. A logical 102 at 1.5 is 153
        // device pixels with a step of 2: base 0 leaves 153, base 1 (2 pixels) leaves 151, base 2
        // (3 pixels) leaves 150, so 2 is returned.
        for (int b = 0; b <= 4 * step; ++b) {
            const int deviceBase = qRound(b * scale);  // as Qt scales the base size
            if (deviceBase <= deviceLength && (deviceLength - deviceBase) % step == 0) return b;
        }
        return 0;
    };
    return {base(device.width()), base(device.height())};
}

QImage ScaledToDevice(const QImage& picture, QSize device) {
    // A picture that already fits is returned in its own format, not converted to RGB32.
    if (picture.isNull() || picture.size() == device) return picture;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    const PixelMapping columns(source.width(), device.width());
    const PixelMapping rows(source.height(), device.height());
    QImage scaled(columns.DeviceLength(), rows.DeviceLength(), QImage::Format_RGB32);
    for (int y = 0; y < scaled.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(rows.SourceOf(y)));
        auto* to = reinterpret_cast<QRgb*>(scaled.scanLine(y));
        for (int x = 0; x < scaled.width(); ++x) to[x] = from[columns.SourceOf(x)];
    }
    return scaled;
}

QRect LogicalCover(const QRect& device, qreal scale, const QRect& bounds) {
    if (device.isEmpty() || scale == 1) return device & bounds;
    // Rounds outwards. Device columns 1 to 3 at 1.5 give left 0 and an end of ceil(4 / 1.5) = 3,
    // so logical columns 0 to 2 are repainted.
    const int left = static_cast<int>(std::floor(device.left() / scale));
    const int top = static_cast<int>(std::floor(device.top() / scale));
    const int right = static_cast<int>(std::ceil((device.right() + 1) / scale));
    const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / scale));
    // Both ends lie on or beyond the rectangle's edges, which are whole
    // device pixels: Qt's rounding back to device pixels keeps all of it.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & bounds;
}

namespace {

// Qt keeps a screen's top-left the same in both spaces and scales about it.
QPoint ScreenOrigin(const QWidget& window) {
    const QScreen* screen = window.screen();
    return screen ? screen->geometry().topLeft() : QPoint();
}

}  // namespace

QPoint LogicalFromNative(const QWidget& window, QPoint native) {
    const qreal scale = window.devicePixelRatioF();
    if (scale == 1) return native;
    const QPoint origin = ScreenOrigin(window);
    // With a screen origin of 1920 and a scale of 2, native x 2120 becomes 200 / 2 + 1920 = 2020.
    return (native - origin) * (1 / scale) + origin;
}

QPoint NativeFromLogical(const QWidget& window, QPoint logical) {
    const qreal scale = window.devicePixelRatioF();
    if (scale == 1) return logical;
    const QPoint origin = ScreenOrigin(window);
    return (logical - origin) * scale + origin;
}

QMargins LogicalFromNative(const QWidget& window, const QMargins& native) {
    const qreal scale = window.devicePixelRatioF();
    if (scale == 1) return native;
    // Margins are distances, so the screen's origin plays no part.
    return {qRound(native.left() / scale), qRound(native.top() / scale), qRound(native.right() / scale),
            qRound(native.bottom() / scale)};
}
