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
#include "FaceMemory.h"
#include "compositor_watch.h"
#include "dib_image.h"
#include "window_manager.h"
#include "window_shape.h"

#include <cstdio>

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

int TForm1::LoadAlphaPicture(const std::string& fileName, qreal scale) {
    std::string reason;
    std::unique_ptr<AlphaPicture> picture = AlphaPicture::Load(fileName, scale, reason);
    if (!picture) {
        std::fprintf(stderr, "velmorin: %s: %s\n", fileName.c_str(), reason.c_str());
        return 1;
    }
    return UseAlphaPicture(std::move(picture), fileName, scale);
}

// The BMP just read, with its colour-key region, becomes an alpha picture:
// the outline the region builder found, and nothing else, is kept.
int TForm1::ShowBmpCutOutByAlpha(qreal scale) {
    std::unique_ptr<AlphaPicture> picture = AlphaPicture::FromImage(DibToImageWithin(BmpHandle.get(), Region));
    if (Region) DeleteObject(Region);  // the alpha picture's own outline replaces it
    Region = nullptr;
    BmpInfo.reset();
    BmpBits = nullptr;
    BmpHandle.reset();
    PalHandle.reset();
    if (!picture) {
        std::fprintf(stderr, "velmorin: %s: no memory for the picture\n", FileName.c_str());
        return 1;
    }
    return UseAlphaPicture(std::move(picture), FileName, scale);
}

int TForm1::UseAlphaPicture(std::unique_ptr<AlphaPicture> picture, const std::string& fileName, qreal scale) {
    // Zoomed, a smaller zoom down to the picture's own size may fit.
    const QSize own = picture->Size();
    const int fitting = ScaleWithinBudgetBeside(own.width(), own.height(), kBitsPerAlphaPixel, scale,
                                                ScaleInUse(Scale), picture->HeldBytes());
    if (fitting == 0) {
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory\n", fileName.c_str());
        return 1;
    }
    zoomInUse_ = fitting;
    alphaPicture_ = std::move(picture);
    SizeTheFace(own);
    ShowAlphaPicture();
    return 0;
}

void TForm1::ShowAlphaPicture() {
    if (!alphaPicture_) return;
    const bool blend = TRNS && compositor_->Running();
    if (blend && !testAttribute(Qt::WA_TranslucentBackground)) RecreateTranslucent();
    // A 32-bit window whose compositor has gone shows its pixels as they are:
    // opaque ones inside the outline look right, and it needs no new window.
    const AlphaShow show = !TRNS  ? AlphaShow::OverWhite
                           : blend ? AlphaShow::Translucent
                                   : AlphaShow::InsideOutline;
    face_.UseAlphaPicture(*alphaPicture_, show);
    Region = nullptr;
    switch (show) {
    case AlphaShow::OverWhite:
        shape_->SetWindowRgn(nullptr);
        break;
    case AlphaShow::InsideOutline:
        Region = CreateRegionFromAlpha(alphaPicture_->Image(), kOutlineAlpha);
        shape_->SetWindowRgn(Region, faceSize_);
        break;
    case AlphaShow::Translucent:
        // Cut, not only for the pointer: a window manager's frame takes the
        // client's outline but not its input shape, and would catch the
        // clicks meant for the window below.
        Region = CreateRegionFromAlpha(alphaPicture_->Image(), kInputAlpha);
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
