// How the clock's composed frames reach the screen. The window composes and
// asks its presenter to show; which way a frame goes (put straight to the
// window, queued ahead in the display, Qt's paint) is the presenter's, so
// another display fits behind it without touching the window.
#pragma once

#include "TickSchedule.h"

#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class FaceFrame;
class QWidget;

class FacePresenter {
public:
    // Composes into the frame the face of the second that begins then.
    using ComposeAt = std::function<void(WallTime)>;

    virtual ~FacePresenter() = default;

    // The frame just composed goes to the screen, what of it differs from
    // what the screen shows, the quickest way the display has.
    virtual void Show() = 0;
    // All of the frame just composed, through Qt's paint: after the window
    // changed (another picture, other settings) its backing store must hold
    // the new face too.
    virtual void ShowWhole() = 0;
    // The window's look changed under the frame (its outline, how it
    // blends): what the screen shows is no longer known, and Qt paints the
    // face of now whole when it next paints. Nothing while it is hidden:
    // its next showing sends everything anyway.
    virtual void ShowAnew() = 0;
    // The window's paintEvent: Qt paints what it asks for, exposed or updated.
    virtual void Paint() = 0;

    // The next `seconds` seconds' frames, this one's first, composed by
    // `compose` and handed to the display ahead of their moments: the moment
    // the next queue is due. Nothing where the display cannot queue now; the
    // caller then shows this second's frame itself, and a later call tries
    // again.
    virtual std::optional<WallTime> Queue(int seconds, const ComposeAt& compose) = 0;
    // Whatever is still queued shows nothing; false when nothing was. Once
    // it returns, what is shown next lands after it.
    virtual bool Cancel() = 0;
    // Whether ticks reach the screen without waking the window each second
    // (see AlarmFor's `spanned`).
    virtual bool SendsItself() const = 0;

    // Device pixels of the frame of now that the last showing sent.
    virtual QRect LastSent() const = 0;
};

// The presenter for `window`'s display, showing `face`. `composeNow`
// composes the face of now into it, for a paint that Qt asks for on its
// own. The window and the face outlive the presenter; the window's native
// window may change.
std::unique_ptr<FacePresenter> MakeFacePresenter(QWidget& window, FaceFrame& face, std::function<void()> composeNow);
