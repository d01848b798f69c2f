// Qt's paint as a presenter: a frame is shown by repainting what changed
// through the window's backing store. Every window has this way, so the
// other presenters fall back to it where they cannot show, and it paints
// whatever Qt asks for (an expose, an update) however the ticks go.
#pragma once

#include "FacePresenter.h"
#include "FrameShowing.h"

#include <QObject>
#include <QRect>

#include <functional>

class QtPaintPresenter final : public QObject, public FacePresenter {
public:
    QtPaintPresenter(QWidget& window, FaceFrame& face, std::function<void()> composeNow);

    void Show() override;
    void ShowWhole() override;
    void Paint() override;
    std::optional<WallTime> Queue(int, const ComposeAt&) override { return std::nullopt; }
    bool Cancel() override { return false; }
    bool SendsItself() const override { return false; }
    QRect LastSent() const override { return showing_.LastSent(); }
    void ShowAnew() override;

    // For the presenters that fall back to this one.
    FrameShowing& Showing() { return showing_; }
    // Repaints the changed rectangle that Showing().ToSend() gave.
    void Repaint(const QRect& changed);
    // These device pixels reached the window past the backing store: it
    // still has the old hands there, and Qt answers an expose from it
    // without painting.
    void SentPast(const QRect& device);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListenForExposes();

    QWidget& window_;
    FrameShowing showing_;
    std::function<void()> composeNow_;
    bool presenting_ = false;  // the paint shows the frame just composed
    QRect staleInBackingStore_;  // a bounding box: it grows no list tick by tick
};
