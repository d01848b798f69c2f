// The clock's frames on X11: put straight to its window, past Qt's backing
// store, or a minute of ticks queued in the X server; Qt's paint where the
// window takes neither.
#pragma once

#include "FacePresenter.h"
#include "QtPaintPresenter.h"
#include "X11Put.h"
#include "X11TickQueue.h"

#include <xcb/xcb.h>

#include <memory>

class X11FacePresenter final : public FacePresenter {
public:
    // Null when Qt does not run on X11.
    static std::unique_ptr<FacePresenter> For(QWidget& window, FaceFrame& face, std::function<void()> composeNow);
    X11FacePresenter(xcb_connection_t* connection, QWidget& window, FaceFrame& face, std::function<void()> composeNow);

    void Show() override;
    void ShowWhole() override { paint_.ShowWhole(); }
    void Paint() override { paint_.Paint(); }
    std::optional<WallTime> Queue(int seconds, const ComposeAt& compose) override;
    bool Cancel() override;
    bool SendsItself() const override { return true; }
    QRect LastSent() const override { return paint_.LastSent(); }
    void ShowAnew() override { paint_.ShowAnew(); }

private:
    xcb_window_t Window() const;
    // Nothing reaches an unmapped window; the expose that maps it paints.
    bool Exposed() const;
    bool BeginQueue();
    void CancelQueue();

    xcb_connection_t* connection_;
    const QWidget& window_;
    QtPaintPresenter paint_;
    FrameShowing& showing_ = paint_.Showing();
    X11Put put_;
    // Opened at the first queue; null without one.
    std::unique_ptr<X11TickQueue> queue_;
    bool queueTried_ = false;
};
