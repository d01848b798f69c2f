// Dragging the clock with the left button while MOVE allows it: the window
// manager moves it where it can, and the window follows the pointer itself
// where no window manager does.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag {
public:
    explicit WindowDrag(QWidget& window) : window_(window) {}

    void Press(const QMouseEvent& event, bool canMove);
    // True when the drag the window followed ended with this move (its
    // release went elsewhere).
    bool Move(const QMouseEvent& event);
    // True when a drag the window followed ended.
    bool Release(const QMouseEvent& event);

private:
    QWidget& window_;
    bool manual_ = false;
    bool systemMove_ = false;  // the window manager was asked to move the window for this press
    QPoint offset_;
};
