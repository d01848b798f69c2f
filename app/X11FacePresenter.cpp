/*
 * Puts frames straight into the widget's X window, or hands a run of them to a tick queue that
 * shows each when due: BeginQueue, then QueueFrame for each frame, then SendQueue. Show does not
 * depend on the queue.
 */
#include "X11FacePresenter.h"

#include "x11.h"

#include <QWidget>

std::unique_ptr<FacePresenter> X11FacePresenter::For(const QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return nullptr;
    return std::make_unique<X11FacePresenter>(connection, window);
}

xcb_window_t X11FacePresenter::Window() const { return static_cast<xcb_window_t>(window_.internalWinId()); }

bool X11FacePresenter::Show(const QImage& frame, const std::vector<QRect>& areas) {
    return put_.Put(Window(), frame, areas);
}

bool X11FacePresenter::BeginQueue() {
    // Opening is tried once. A failed open, or a queue dropped by QueueFrame, leaves queue_ null
    // for good, and BeginQueue then returns false.
    if (!queueTried_) {
        queueTried_ = true;
        queue_ = X11TickQueue::Open(connection_, X11DisplayName());
    }
    return queue_ && queue_->Begin(Window());
}

bool X11FacePresenter::QueueFrame(Moment due, const QImage& frame, const std::vector<QRect>& areas) {
    if (queue_ && queue_->Add(due, frame, areas)) return true;
    queue_.reset();
    return false;
}

void X11FacePresenter::SendQueue() {
    if (queue_) queue_->Commit();
}

std::optional<FacePresenter::Moment> X11FacePresenter::QueuedUntil() const {
    if (!queue_ || !queue_->Pending()) return std::nullopt;
    return queue_->PendingUntil();
}

void X11FacePresenter::Cancel() {
    if (queue_) queue_->Cancel();
}
