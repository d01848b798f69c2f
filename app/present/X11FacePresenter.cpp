/*
 * Shows composed frames on X11 in one of two ways: Show puts the changed bands to the window now,
 * and Queue composes several seconds ahead and commits them with due times. Both report to the
 * FrameShowing owned by the Qt paint presenter, so a fallback repaint continues from the same
 * state. Both also tell that presenter which pixels its backing store missed.
 */
#include "X11FacePresenter.h"

#include "FaceFrame.h"
#include "x11.h"

#include <QScopeGuard>
#include <QWidget>
#include <QWindow>

std::unique_ptr<FacePresenter> X11FacePresenter::For(QWidget& window, FaceFrame& face,
                                                     std::function<void()> composeNow) {
    xcb_connection_t* connection = X11Connection();
    if (!connection) return nullptr;
    return std::make_unique<X11FacePresenter>(connection, window, face, std::move(composeNow));
}

X11FacePresenter::X11FacePresenter(xcb_connection_t* connection, QWidget& window, FaceFrame& face,
                                   std::function<void()> composeNow)
    : connection_(connection), window_(window), paint_(window, face, std::move(composeNow)), put_(connection) {
    face.KeepScreenCopy(false);
}

xcb_window_t X11FacePresenter::Window() const { return static_cast<xcb_window_t>(window_.internalWinId()); }

bool X11FacePresenter::Exposed() const {
    const QWindow* window = window_.windowHandle();
    return window && window->isExposed();
}

void X11FacePresenter::Show() {
    const std::optional<QRect> changed = showing_.ToSend();
    // ToSend must run first even if nothing can be put: it records the rectangle and handles a
    // hidden window. An unexposed window returns without Sent, so the change is not reported as
    // shown.
    if (!changed || !Exposed()) return;
    FaceFrame& face = showing_.Face();
    if (!put_.Put(Window(), face.Image(), face.PendingBands())) {
        paint_.Repaint(*changed);
        return;
    }
    showing_.Sent(*changed);
    paint_.SentPast(*changed);
}

std::optional<WallTime> X11FacePresenter::Queue(int seconds, const ComposeAt& compose) {
    using namespace std::chrono;
    if (!window_.isVisible() || !Exposed()) return std::nullopt;
    // A queue whose end is still ahead would overlap the new one; one already past its end needs
    // no cancelling.
    if (queue_ && queue_->Pending() && queue_->PendingUntil() > steady_clock::now()) CancelQueue();
    if (!BeginQueue()) return std::nullopt;
    const auto realNow = system_clock::now();
    // Read right after the wall clock, so the pair ties the two clocks together: a moment 0.7 s
    // after realNow becomes due 0.7 s after steadyNow.
    const auto steadyNow = steady_clock::now();
    const auto second = floor<std::chrono::seconds>(realNow);
    FaceFrame& face = showing_.Face();
    QRect queued;
    // Until the queue is sent the frame is ahead of the screen: on any way
    // out before that, the next showing sends it whole.
    bool sent = false;
    const auto unsent = qScopeGuard([&] {
        if (!sent) showing_.ScreenUnknown();
    });
    for (int tick = 0; tick < seconds; ++tick) {
        const WallTime at = second + std::chrono::seconds(tick);
        compose(at);
        // The bands hold everything that changed: their bounds are the changed rectangle.
        const std::vector<QRect>& bands = face.PendingBands();
        const QRect changed = BoundsOf(bands);
        if (!changed.isEmpty()) {
            const auto due = steadyNow + duration_cast<steady_clock::duration>(ShownAt(at) - realNow);
            if (!queue_->Add(due, face.Image(), bands)) {
                // A frame the queue cannot take ends queueing for good.
                queue_.reset();
                return std::nullopt;
            }
            queued |= changed;
        }
        // Reported before the next second is composed, so that its bands are the difference from
        // this frame, not from what the screen shows now.
        showing_.Sent(changed);
        if (tick == 0) showing_.QueueStarts(changed);
    }
    queue_->Commit();
    sent = true;
    paint_.SentPast(queued);
    // The first second after the queue: begun in 12:00:05 with 60 seconds, the last frame is for
    // 12:01:04 and the next is due for 12:01:05.
    return ShownAt(second + std::chrono::seconds(seconds));
}

// Opening is tried once. After a failed open, or once Queue has dropped the queue, queueTried_
// stays true and each later call returns false.
bool X11FacePresenter::BeginQueue() {
    if (!queueTried_) {
        queueTried_ = true;
        queue_ = X11TickQueue::Open(connection_, X11DisplayName());
    }
    return queue_ && queue_->Begin(Window());
}

bool X11FacePresenter::Cancel() {
    if (!queue_ || !queue_->Pending()) return false;
    CancelQueue();
    return true;
}

void X11FacePresenter::CancelQueue() {
    queue_->Cancel();
    // Which of its ticks reached the window is not known.
    showing_.ScreenUnknown();
}
