/*
 * Turns the mouse wheel with Ctrl or Shift into a new zoom or opacity, shows it at once, records
 * it in the shared settings and then reports the change. Wheel deltas are gathered into whole
 * notches, separately for each gesture. A zoom first resizes the face, then moves the window by
 * half the growth.
 */
#include "ClockGestures.h"

#include "DesktopPresence.h"
#include "FacePainter.h"
#include "LoadedDial.h"
#include "ScreenScale.h"
#include "exception_box.h"
#include "window_manager.h"

#include <QWheelEvent>
#include <QWidget>

ClockGestures::ClockGestures(QWidget& window, DesktopPresence& presence, const LoadedDial& dial,
                             WindowSettings& settings, QSize layout, std::function<void()> changed)
    : window_(window), presence_(presence), dial_(dial), settings_(settings), changed_(std::move(changed)),
      faceSize_(layout) {}

void ClockGestures::SizeTheFace(QSize own, int zoom) {
    faceSize_ = own;
    zoomInUse_ = zoom;
    presence_.SetFaceSize(ZoomedSize(own, zoomInUse_));
}

bool ClockGestures::Zoom(int scalePercent) {
    if (scalePercent == zoomInUse_) return false;
    // Refused rather than limited: the wheel goes back from where it stopped.
    if (dial_.ZoomThatFits(HighestScale(window_), scalePercent) != scalePercent) return false;
    const QSize before = window_.size();
    const QPoint onScreen = ScreenPosition(&window_);
    // Example: at x 100 the window grows by 20, so a move to 90 is asked for. While the server
    // still reports 100, the next notch starts from 90; any other report is taken as the true
    // place.
    const QPoint at = zoomMovePending_ && onScreen == zoomMovedFrom_ ? zoomMovedTo_ : onScreen;
    settings_.Scale = scalePercent;
    SizeTheFace(faceSize_, scalePercent);
    // The dial's centre stays where it is on the screen.
    const QSize grown = window_.size() - before;
    zoomMovedFrom_ = onScreen;
    zoomMovedTo_ = at - QPoint(grown.width() / 2, grown.height() / 2);
    zoomMovePending_ = zoomMovedTo_ != onScreen;
    window_.move(zoomMovedTo_);
    return true;
}

void ClockGestures::ApplyOpacity() { SetWindowOpacityPercent(&window_, OpacityInUse(settings_.Opacity)); }

bool ClockGestures::Wheel(QWheelEvent& event) {
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Exactly one of the two: Ctrl and Shift together, or either with Alt or Meta, is no gesture
    // and stays unaccepted.
    if (held != Qt::ControlModifier && held != Qt::ShiftModifier) return false;
    event.accept();
    // Some systems turn a wheel with Shift held into a sideways one.
    const QPoint angle = event.angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    RunHandler([&] {
        if (held == Qt::ControlModifier) {
            const int notches = zoomNotches_.Turn(delta);
            if (notches != 0 && Zoom(ScaleAfterNotches(zoomInUse_, notches))) changed_();
        } else {
            const int notches = opacityNotches_.Turn(delta);
            const int opacity = OpacityAfterNotches(settings_.Opacity, notches);
            // Compared with the opacity in use, which may differ from the stored one: a turn that
            // would show no change is not saved.
            if (notches == 0 || opacity == OpacityInUse(settings_.Opacity)) return;
            settings_.Opacity = opacity;
            ApplyOpacity();
            changed_();
        }
    });
    return true;
}
