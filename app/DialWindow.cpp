#include "DialWindow.h"

#include "ClockGestures.h"
#include "FaceFrame.h"
#include "FacePresenter.h"
#include "LoadedDial.h"

#include "AlphaPicture.h"
#include "DesktopPresence.h"
#include "compositor_watch.h"
#include "window_manager.h"
#include "window_shape.h"

#include <QWidget>

DialWindow::DialWindow(QWidget& window, Renew renew, FaceFrame& face, FacePresenter& presenter, LoadedDial& dial,
                       DesktopPresence& presence, const ClockSettings& settings, const WindowSettings& windowSettings,
                       const ClockGestures& gestures)
    : window_(window), renew_(std::move(renew)), face_(face), presenter_(presenter), dial_(dial), presence_(presence),
      settings_(settings), windowSettings_(windowSettings), gestures_(gestures), shape_(new WindowShape(&window)),
      compositor_(new CompositorWatch(&window, [this] { ShowAlphaPicture(); })) {}

// XWayland's compositors (sway, kwin) take the X Shape for the pointer but
// draw the whole window: a BMP dial's cut-out would show the window's black.
// Blended in a 32-bit window instead, the key colour made transparent.
bool DialWindow::CutOutByAlpha() const { return settings_.TRNS && compositor_->Running() && ServerIsXWayland(); }

void DialWindow::Prepare(const std::string& pictureFile) {
    if (CutOutByAlpha() || (settings_.TRNS && compositor_->Running() && AlphaPicture::IsAlphaPictureFile(pictureFile)))
        window_.setAttribute(Qt::WA_TranslucentBackground);
}

void DialWindow::Show() {
    if (dial_.Alpha()) {
        ShowAlphaPicture();
    } else if (settings_.TRNS) {
        shape_->SetWindowRgn(dial_.Region, gestures_.FaceSize());
    }
}

void DialWindow::Forget() {
    if (dial_.Region) shape_->SetWindowRgn(nullptr);
}

void DialWindow::ShowAlphaPicture() {
    const AlphaPicture* picture = dial_.Alpha();
    if (!picture) return;
    const bool trns = settings_.TRNS;
    const bool blend = trns && compositor_->Running();
    if (blend && !window_.testAttribute(Qt::WA_TranslucentBackground)) RecreateTranslucent();
    // A 32-bit window whose compositor has gone shows its pixels as they are:
    // opaque ones inside the outline look right, and it needs no new window.
    const AlphaShow show = !trns  ? AlphaShow::OverWhite
                           : blend ? AlphaShow::Translucent
                                   : AlphaShow::InsideOutline;
    face_.UseAlphaPicture(*picture, show);
    HRGN& region = dial_.Region;
    region = nullptr;
    switch (show) {
    case AlphaShow::OverWhite:
        shape_->SetWindowRgn(nullptr);
        break;
    case AlphaShow::InsideOutline:
        region = CreateRegionFromAlpha(picture->Image(), kOutlineAlpha);
        shape_->SetWindowRgn(region, gestures_.FaceSize());
        break;
    case AlphaShow::Translucent:
        // Cut, not only for the pointer: a window manager's frame takes the
        // client's outline but not its input shape, and would catch the
        // clicks meant for the window below.
        region = CreateRegionFromAlpha(picture->Image(), kInputAlpha);
        shape_->SetWindowRgn(region, gestures_.FaceSize());
        break;
    }
    presenter_.ShowAnew();
}

// Qt gives a window its visual once, when it makes the native window: a
// compositor that starts later needs a new one. Shown where the old one
// stood, with the same hints, place and outline.
void DialWindow::RecreateTranslucent() {
    if (!window_.testAttribute(Qt::WA_WState_Created)) {
        window_.setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    const bool visible = window_.isVisible();
    const QPoint at = visible ? ScreenPosition(&window_) : window_.pos();
    if (visible) presence_.NoteWhereItStands();
    window_.hide();
    renew_(at);
    SetDesktopClockHints(&window_);
    if (visible) window_.show();
    presence_.SetPlace(windowSettings_.Place);
}
