// The clock window's side of dials with alpha: PNG and SVG pictures, their
// outline, and the 32-bit window a compositor blends with the desktop.
//
// TRNS decides whether the dial's alpha cuts the window at all. With TRNS
// off, an alpha dial is drawn over white in a plain rectangular window, as a
// BMP dial without transparency is. With TRNS on, its alpha takes the place
// of the colour key: over a compositor the window has 32 bits and blends
// edges and shadows with the desktop, and the window ends, for the eye and
// the pointer alike, where the dial is nearly transparent (kInputAlpha); without one the window is cut where the
// dial is at least half opaque and shows those pixels opaque.
#include "Unit1.h"

#include "AlphaPicture.h"
#include "DesktopPresence.h"
#include "compositor_watch.h"
#include "window_manager.h"
#include "window_shape.h"


// XWayland's compositors (sway, kwin) take the X Shape for the pointer but
// draw the whole window: a BMP dial's cut-out would show the window's black.
// Blended in a 32-bit window instead, the key colour made transparent.
bool TForm1::CutOutByAlpha() const { return TRNS && compositor_->Running() && ServerIsXWayland(); }

void TForm1::PrepareWindowForTheDial() {
    // A 32-bit visual is chosen when the native window is made: decided
    // before it exists, so the clock starts in the right one.
    if (CutOutByAlpha() ||
        (TRNS && compositor_->Running() && AlphaPicture::IsAlphaPictureFile(PictureFile(FileName))))
        setAttribute(Qt::WA_TranslucentBackground);
}

void TForm1::ShowAlphaPicture() {
    const AlphaPicture* picture = dial_.Alpha();
    if (!picture) return;
    const bool blend = TRNS && compositor_->Running();
    if (blend && !testAttribute(Qt::WA_TranslucentBackground)) RecreateTranslucent();
    // A 32-bit window whose compositor has gone shows its pixels as they are:
    // opaque ones inside the outline look right, and it needs no new window.
    const AlphaShow show = !TRNS  ? AlphaShow::OverWhite
                           : blend ? AlphaShow::Translucent
                                   : AlphaShow::InsideOutline;
    face_.UseAlphaPicture(*picture, show);
    Region = nullptr;
    switch (show) {
    case AlphaShow::OverWhite:
        shape_->SetWindowRgn(nullptr);
        break;
    case AlphaShow::InsideOutline:
        Region = CreateRegionFromAlpha(picture->Image(), kOutlineAlpha);
        shape_->SetWindowRgn(Region, faceSize_);
        break;
    case AlphaShow::Translucent:
        // Cut, not only for the pointer: a window manager's frame takes the
        // client's outline but not its input shape, and would catch the
        // clicks meant for the window below.
        Region = CreateRegionFromAlpha(picture->Image(), kInputAlpha);
        shape_->SetWindowRgn(Region, faceSize_);
        break;
    }
    if (isVisible()) {
        face_.ScreenUnknown();
        update();
    }
}

// Qt gives a window its visual once, when it makes the native window: a
// compositor that starts later needs a new one. Shown where the old one
// stood, with the same hints, place and outline.
void TForm1::RecreateTranslucent() {
    if (!testAttribute(Qt::WA_WState_Created)) {
        setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    const bool visible = isVisible();
    const QPoint at = visible ? ScreenPosition(this) : pos();
    if (visible) presence_->NoteWhereItStands();
    hide();
    destroy();
    setAttribute(Qt::WA_TranslucentBackground);
    move(at);
    create();
    SetDesktopClockHints(this);
    if (visible) show();
    presence_->SetPlace(Place);
}
