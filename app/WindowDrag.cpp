#include "WindowDrag.h"

#include "window_manager.h"

#include <QMouseEvent>
#include <QWidget>

#include <utility>

void WindowDrag::Press(const QMouseEvent& event, bool canMove) {
    systemMove_ = false;
    if (!canMove || event.button() != Qt::LeftButton) return;
    const SystemMove move = StartSystemMove(&window_, event.globalPosition().toPoint());
    systemMove_ = move == SystemMove::Started;
    if (move != SystemMove::Unsupported) return;
    // No window manager to move it: follow the pointer ourselves.
    manual_ = true;
    offset_ = event.globalPosition().toPoint() - ScreenPosition(&window_);
}

bool WindowDrag::Move(const QMouseEvent& event) {
    if (!manual_) return false;
    // A release that went elsewhere (a window manager's grab) ends the drag too.
    if (!(event.buttons() & Qt::LeftButton)) {
        manual_ = false;
        return true;
    }
    window_.move(event.globalPosition().toPoint() - offset_);
    return false;
}

bool WindowDrag::Release(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    if (std::exchange(systemMove_, false)) CancelSystemMove(&window_);
    return std::exchange(manual_, false);
}
