#include "above_its_owner.h"

#include "window_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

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
    if (WindowManagerIsWlroots()) QCoreApplication::instance()->installNativeEventFilter(this);
}

bool AboveItsOwner::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7F;
    // The box's id only once it has one: asking for it would create it early.
    const WId box = box_.internalWinId();
    if (type == XCB_MAP_NOTIFY && box && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == box) {
        mappingAgain_ = false;
    } else if (type == XCB_FOCUS_IN) {
        // The compositor focused the owner, and so stacked it over the box.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (owner_ && focus->event == owner_->winId() && focus->mode == XCB_NOTIFY_MODE_NORMAL && !mappingAgain_ &&
            box_.isVisible()) {
            mappingAgain_ = true;
            MapAgain(&box_);
        }
    }
    return false;
}

bool AboveItsOwner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Expose) {
        const bool exposed = owner_->isExposed();
        if (exposed && !ownerExposed_ && box_.isVisible()) BringForward(&box_);
        ownerExposed_ = exposed;
    }
    return QObject::eventFilter(watched, event);
}
