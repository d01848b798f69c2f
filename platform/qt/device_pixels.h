// A window's device pixels on a scaled screen. Qt sizes and places windows in
// logical pixels and scales them for the screen (Xft.dpi, QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS); the X server, the window's shape and what the
// clock draws are in device pixels.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The device pixels of a logical size, rounded as Qt sizes the native window.
QSize DeviceSize(QSize logical, qreal scale);
QSize DeviceSize(const QWidget& window);

// A logical base size for the window's size hints with which the window
// manager keeps the device size of `logical` exactly. Qt asks for resize
// steps of one logical pixel in device pixels, rounded (two at a scale of
// 1.5), counted from the base size, and window managers round a window down
// to those steps: from the wrong base an odd device size loses a pixel.
QSize BaseSizeKeeping(QSize logical, qreal scale);

// The picture spread over `device` pixels, each showing the picture's pixel
// under its centre: the mapping that the window's outline is scaled with.
QImage ScaledToDevice(const QImage& picture, QSize device);

// The logical rectangle, within `bounds`, whose repaint covers `device`.
QRect LogicalCover(const QRect& device, qreal scale, const QRect& bounds);

// Positions on the X server's screen and Qt's logical ones, converted for the
// window's screen as Qt converts them, and margins the window manager gives.
QPoint LogicalFromNative(const QWidget& window, QPoint native);
QPoint NativeFromLogical(const QWidget& window, QPoint logical);
QMargins LogicalFromNative(const QWidget& window, const QMargins& native);
