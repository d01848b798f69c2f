// The clock's zoom and opacity: from the settings file at start, and from
// the mouse wheel over the clock with Ctrl (zoom) or Shift (opacity).
#include "Unit1.h"

#include "DesktopPresence.h"
#include "FacePainter.h"
#include "ScreenScale.h"
#include "exception_box.h"
#include "window_manager.h"

#include <QWheelEvent>

void TForm1::SizeTheFace(QSize own) {
    faceSize_ = own;
    presence_->SetFaceSize(ZoomedSize(own, zoomInUse_));
}

bool TForm1::Zoom(int scalePercent) {
    if (scalePercent == zoomInUse_) return false;
    // Refused rather than limited: the wheel goes back from where it stopped.
    if (dial_.ZoomThatFits(HighestScale(*this), scalePercent) != scalePercent) return false;
    const QSize before = size();
    const QPoint onScreen = ScreenPosition(this);
    const QPoint at = zoomMovePending_ && onScreen == zoomMovedFrom_ ? zoomMovedTo_ : onScreen;
    zoomInUse_ = scalePercent;
    Window.Scale = scalePercent;
    SizeTheFace(faceSize_);
    // The dial's centre stays where it is on the screen.
    const QSize grown = size() - before;
    zoomMovedFrom_ = onScreen;
    zoomMovedTo_ = at - QPoint(grown.width() / 2, grown.height() / 2);
    zoomMovePending_ = zoomMovedTo_ != onScreen;
    move(zoomMovedTo_);
    return true;
}

void TForm1::ApplyOpacity() { SetWindowOpacityPercent(this, OpacityInUse(Window.Opacity)); }

void TForm1::wheelEvent(QWheelEvent* event) {
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::ControlModifier && held != Qt::ShiftModifier) {
        QWidget::wheelEvent(event);
        return;
    }
    event->accept();
    // Some systems turn a wheel with Shift held into a sideways one.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    RunHandler([&] {
        if (held == Qt::ControlModifier) {
            const int notches = zoomNotches_.Turn(delta);
            if (notches != 0 && Zoom(ScaleAfterNotches(zoomInUse_, notches))) SaveSettings();
        } else {
            const int notches = opacityNotches_.Turn(delta);
            const int opacity = OpacityAfterNotches(Window.Opacity, notches);
            if (notches == 0 || opacity == OpacityInUse(Window.Opacity)) return;
            Window.Opacity = opacity;
            ApplyOpacity();
            SaveSettings();
        }
    });
}
