/*
 * Finds the largest device pixel ratio among the window and the connected screens, and reports a
 * window's change of screen through an event filter that lives as long as the window.
 */
#include "ScreenScale.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

class ScreenChangeHook : public QObject {
public:
    ScreenChangeHook(QWidget& window, std::function<void()> changed)
        : QObject(&window), window_(&window), changed_(std::move(changed)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::ScreenChangeInternal) changed_();
        // False lets the event go on to the window, so Qt still handles the change after the
        // callback has run.
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> changed_;
};

}  // namespace

qreal HighestScale(const QWidget& window) {
    qreal highest = window.devicePixelRatioF();
    for (const QScreen* screen : QGuiApplication::screens()) highest = std::max(highest, screen->devicePixelRatio());
    return highest;
}

void OnScreenChange(QWidget& window, std::function<void()> changed) {
    new ScreenChangeHook(window, std::move(changed));  // owned by the window
}
