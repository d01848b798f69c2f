// How a composed frame reaches the screen besides Qt's paint, which stays
// the fallback for whatever a presenter cannot show. The clock window
// composes; a presenter only sends, so another display fits behind it
// without touching the window.
#pragma once

#include <QImage>
#include <QRect>

#include <chrono>
#include <optional>
#include <vector>

class FacePresenter {
public:
    using Moment = std::chrono::steady_clock::time_point;

    virtual ~FacePresenter() = default;

    // Puts these areas of the frame, whose device pixels the window has,
    // on the window now. False when the window cannot take them this way:
    // the caller then paints through Qt.
    virtual bool Show(const QImage& frame, const std::vector<QRect>& areas) = 0;

    // Frames handed to the display ahead of their moments. BeginQueue is
    // false where the display cannot queue now: the caller then shows each
    // frame itself, and a later BeginQueue tries again. A frame the queue
    // cannot take ends queueing for good.
    virtual bool BeginQueue() { return false; }
    virtual bool QueueFrame(Moment, const QImage&, const std::vector<QRect>&) { return false; }
    virtual void SendQueue() {}
    // Frames sent that may still be waiting, the last until that moment.
    virtual std::optional<Moment> QueuedUntil() const { return std::nullopt; }
    // Whatever is still queued shows nothing; returns once the display has
    // taken it, so what is shown next lands after it.
    virtual void Cancel() {}
};
