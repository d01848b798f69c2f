#include "ScreenScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

qreal HighestScale(const QWidget& window) {
    qreal highest = window.devicePixelRatioF();
    for (const QScreen* screen : QGuiApplication::screens()) highest = std::max(highest, screen->devicePixelRatio());
    return highest;
}
