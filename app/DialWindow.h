// The dial's window kind: shaped by a BMP dial's colour key, or by an alpha
// dial's outline in a 32-bit window that a compositor blends with the desktop.
//
// TRNS decides whether the dial's alpha cuts the window at all. With TRNS
// off, an alpha dial is drawn over white in a plain rectangular window, as a
// BMP dial without transparency is. With TRNS on, its alpha takes the place
// of the colour key: over a compositor the window has 32 bits and blends
// edges and shadows with the desktop, and the window ends, for the eye and
// the pointer alike, where the dial is nearly transparent (kInputAlpha); without one the window is cut where the
// dial is at least half opaque and shows those pixels opaque.
#pragma once

#include "ClockSettings.h"

#include <QPoint>
#include <QSize>

#include <functional>
#include <string>

class ClockGestures;
class CompositorWatch;
class DesktopPresence;
class FaceFrame;
class FacePresenter;
class LoadedDial;
class QWidget;
class WindowShape;

class DialWindow {
public:
    // Makes the window's native window anew, translucent, at a point (only
    // the window itself may destroy and create it).
    using Renew = std::function<void(QPoint at)>;

    // For `window`, showing `dial` in `face` at the gestures' size, cut as
    // `settings` say (TRNS), standing at its place; a new outline reaches
    // the screen through `presenter`.
    DialWindow(QWidget& window, Renew renew, FaceFrame& face, FacePresenter& presenter, LoadedDial& dial,
               DesktopPresence& presence, const ClockSettings& settings, const WindowSettings& windowSettings,
               const ClockGestures& gestures);

    // Before the native window exists: a 32-bit visual is chosen when it is
    // made, so the clock starts in the right one for `pictureFile`.
    void Prepare(const std::string& pictureFile);
    // Whether a BMP dial's colour key is shown as an alpha picture's cut-out.
    bool CutOutByAlpha() const;
    // The dial just loaded, cut out as its kind and the settings want.
    void Show();
    // The window is rectangular again; it frees the region it owned.
    void Forget();
    const WindowShape& Shape() const { return *shape_; }

private:
    void ShowAlphaPicture();
    void RecreateTranslucent();

    QWidget& window_;
    Renew renew_;
    FaceFrame& face_;
    FacePresenter& presenter_;
    LoadedDial& dial_;
    DesktopPresence& presence_;
    const ClockSettings& settings_;
    const WindowSettings& windowSettings_;
    const ClockGestures& gestures_;
    WindowShape* shape_;  // owned by the window
    CompositorWatch* compositor_;  // owned by the window
};
