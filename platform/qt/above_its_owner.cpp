#include "above_its_owner.h"

#include "window_manager.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

AboveItsOwner::AboveItsOwner(QWidget& box, QWidget* owner) : box_(box) {
    if (!owner) return;
    QWidget* window = owner->window();
    // Set both ways: a dialog kept for the next time must follow the owner's
    // place now.
    const bool onTop = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (box.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    owner_ = window->windowHandle();
    if (!owner_) return;
    ownerExposed_ = owner_->isExposed();
    owner_->installEventFilter(this);
}

bool AboveItsOwner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Expose) {
        const bool exposed = owner_->isExposed();
        if (exposed && !ownerExposed_ && box_.isVisible()) BringForward(&box_);
        ownerExposed_ = exposed;
    }
    return QObject::eventFilter(watched, event);
}
