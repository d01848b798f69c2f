// The scales of the monitors a window may be shown on.
#pragma once

#include <QtGlobal>

class QWidget;

// The highest device pixel ratio of the window's screen and every monitor
// connected now: the scale the window may come to by a move.
qreal HighestScale(const QWidget& window);
