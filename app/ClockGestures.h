// The clock's zoom and opacity: from the settings file at start, and from
// the mouse wheel over the clock with Ctrl (zoom) or Shift (opacity). The
// zoom shown stays within what the dial's memory budget holds.
#pragma once

#include "ClockLook.h"
#include "ClockSettings.h"

#include <QPoint>
#include <QSize>

#include <functional>

class DesktopPresence;
class LoadedDial;
class QWheelEvent;
class QWidget;

class ClockGestures {
public:
    // For `window`, whose face starts at `layout` size; `changed` runs when a
    // gesture changed `settings`, which then want saving.
    ClockGestures(QWidget& window, DesktopPresence& presence, const LoadedDial& dial, WindowSettings& settings,
                  QSize layout, std::function<void()> changed);

    // SCALE as the clock shows it: clamped, and limited to the memory budget.
    int ZoomInUse() const { return zoomInUse_; }
    // The picture's own size, or the layout's.
    QSize FaceSize() const { return faceSize_; }
    // The face of `own` size, zoomed to `zoom`, gives the window its size.
    void SizeTheFace(QSize own, int zoom);
    void SizeTheFace(QSize own) { SizeTheFace(own, zoomInUse_); }
    void ApplyOpacity();
    // A turn of the wheel over the clock: false when it is no gesture of the clock's.
    bool Wheel(QWheelEvent& event);

private:
    bool Zoom(int scalePercent);

    QWidget& window_;
    DesktopPresence& presence_;
    const LoadedDial& dial_;
    WindowSettings& settings_;
    std::function<void()> changed_;
    QSize faceSize_;
    int zoomInUse_ = 100;
    WheelNotches zoomNotches_;
    // The last move a zoom asked for, and where the window stood before it:
    // until the window manager has carried it out, the server still shows
    // the old place, and the next notch works from the move asked for.
    QPoint zoomMovedFrom_, zoomMovedTo_;
    bool zoomMovePending_ = false;
    WheelNotches opacityNotches_;
};
