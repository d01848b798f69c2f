// The scales of the monitors a window may be shown on.
#pragma once

#include <QtGlobal>

#include <functional>

class QWidget;

// The highest device pixel ratio of the window's screen and every monitor
// connected now: the scale the window may come to by a move.
qreal HighestScale(const QWidget& window);

// Calls `changed` whenever the window comes to a screen of another scale,
// before Qt repaints it there at that scale (QWindow::screenChanged comes
// only after that paint).
void OnScreenChange(QWidget& window, std::function<void()> changed);
