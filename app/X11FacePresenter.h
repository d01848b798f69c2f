// The clock's frames put straight to its X window, past Qt's backing store,
// or queued a minute ahead in the X server.
#pragma once

#include "FacePresenter.h"
#include "x11_present.h"
#include "x11_tick_queue.h"

#include <xcb/xcb.h>

#include <memory>

class QWidget;

class X11FacePresenter final : public FacePresenter {
public:
    // Null when Qt does not run on X11. `window` outlives the presenter;
    // its native window may change.
    static std::unique_ptr<FacePresenter> For(const QWidget& window);
    X11FacePresenter(xcb_connection_t* connection, const QWidget& window)
        : connection_(connection), put_(connection), window_(window) {}

    bool Show(const QImage& frame, const std::vector<QRect>& areas) override;
    bool BeginQueue() override;
    bool QueueFrame(Moment due, const QImage& frame, const std::vector<QRect>& areas) override;
    void SendQueue() override;
    std::optional<Moment> QueuedUntil() const override;
    void Cancel() override;

private:
    xcb_window_t Window() const;

    xcb_connection_t* connection_;
    X11Presenter put_;
    const QWidget& window_;
    // Opened at the first queue; null without one.
    std::unique_ptr<X11TickQueue> queue_;
    bool queueTried_ = false;
};
