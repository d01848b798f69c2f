// The clock face as the window presents it: composed off screen from a
// layout and the picture, kept between ticks, and compared with what the
// screen shows so that only the changed rectangle is sent. Without a copy of
// the screen, what was drawn since the last showing is sent instead.
//
// The partial redraw is right only while two rules hold:
//   1. The boxes DrawFaceHands returns cover every pixel the hands and the
//      disc draw. Restoring the ground in those boxes removes the last hands
//      whole; a pixel drawn outside them would stay on the face as a trail.
//   2. FaceGroundKey lists everything the ground (white, picture, marks)
//      depends on besides the picture. Whatever changes the ground and is
//      not in the key would leave an old ground on the screen.
#pragma once

#include "FaceGeometry.h"
#include "FacePainter.h"
#include "gdi.h"

#include <QImage>
#include <QRect>
#include <QRegion>

class AlphaPicture;

// How a dial with its own alpha is shown: over white in a plain window, in
// its own colours inside its one-bit outline, or with its alpha in a 32-bit
// window that a compositor blends with the desktop.
enum class AlphaShow { OverWhite, InsideOutline, Translucent };

class FaceFrame {
public:
    // Makes the frame for this layout: the ground again when the picture or
    // the key changed, otherwise the ground put back under the last hands,
    // then the new hands. On a screen scaled by `scale` the frame has the
    // window's device pixels, and every rectangle and region below is in them.
    // Zoomed (FaceView), width and height are still the face's own size.
    void Compose(const FaceLayout& layout, int width, int height, HBITMAP picture, qreal scale = 1,
                 const FaceView& view = {});

    const QImage& Image() const { return frame_; }

    // The bounding box of what differs from the screen; the whole frame when
    // what the screen shows is not known.
    QRect ChangedRect() const;
    // Rectangles that hold what may differ from the screen: the hands' runs
    // gathered in bands of a few rows, far less than their bounding box.
    const std::vector<QRect>& PendingBands();
    // Whether the frame keeps a copy of the screen to compare with. Ticks
    // sent straight to the window gain little from comparing (the pixels the
    // hands left and took are nearly all that differ) and the copy is as
    // large as the frame, so they do without it.
    void KeepScreenCopy(bool keep);

    // A paint put this part of the frame on the screen.
    void Shown(const QRegion& region);
    // The same for a rectangle: without a screen copy, a tick's showing
    // then costs no region.
    void Shown(const QRect& rect);
    // How many paints have reached the screen: a repaint that the window
    // system did not carry out leaves it unchanged.
    long ShownCount() const { return shownCount_; }
    // Everything that differed is on the screen now.
    void Settled();
    // The window is not on the screen: the next showing sends everything.
    void ScreenUnknown();
    // The picture is released; a new one may come at the same address.
    void ForgetPicture();
    // A dial with alpha in place of the DIB until ForgetPicture; Compose's
    // DIB is then null.
    void UseAlphaPicture(const AlphaPicture& picture, AlphaShow show);
    // Whether the second hand is filled from the pixels it covered when it
    // stood at the same angle before: a ticking one stands at sixty angles,
    // a sweeping one seldom twice at the same.
    void KeepSecondHandCoverage(bool keep) { coverSecondHand_ = keep; }

private:
    QImage picture_;               // the DIB as an image, made once per picture
    HBITMAP pictureOf_ = nullptr;  // the section picture_ was made from
    QImage devicePicture_;         // picture_ spread over the device pixels
    const AlphaPicture* alpha_ = nullptr;
    AlphaShow alphaShow_ = AlphaShow::OverWhite;
    QImage ground_;
    FaceGroundKey groundKey_;
    QImage frame_;
    HandCoverage coverage_;
    bool coverSecondHand_ = true;
    QRegion handsArea_;  // where the last hands were drawn
    // Or, when they were filled from the coverage, exactly their pixels.
    DrawnHands drawn_;
    std::array<int, 8> stillHands_{};
    QRegion pending_;    // what may differ from the screen, with pendingRuns_
    std::vector<HandCoverage::Run> pendingRuns_;
    bool keepScreenCopy_ = true;
    QImage shown_;       // what the screen shows; null when that is not known
    bool screenKnown_ = false;  // without the copy: the screen showed the frame, but for what is pending
    long shownCount_ = 0;
    std::vector<QRect> bands_;
    struct Span {
        int left, right;
    };
    std::vector<Span> rowSpans_;  // per row of the frame, while bands are gathered
    bool ScreenKnown() const;
};

// The bounding box of the pixels that differ between two frames, looked for
// within `within` only; the whole frame when their sizes differ.
QRect ChangedRect(const QImage& before, const QImage& after, const QRegion& within);
