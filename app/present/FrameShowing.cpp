/*
 * Reports what reached the screen to the frame's own bookkeeping. ToSend gives the rectangle to
 * send; afterwards either Sent, or Painted followed by Repainted, marks those pixels shown before
 * the frame is settled.
 */
#include "FrameShowing.h"

#include "FaceFrame.h"

#include <QWidget>

std::optional<QRect> FrameShowing::ToSend() {
    // The face is composed whole; only what changed since the last frame is
    // sent to the screen.
    const QRect changed = face_.ChangedRect();
    lastSent_ = changed;
    if (!window_.isVisible()) {
        face_.ScreenUnknown();
        return std::nullopt;
    }
    if (changed.isEmpty()) {
        face_.Settled();
        return std::nullopt;
    }
    return changed;
}

void FrameShowing::Sent(const QRect& changed) {
    if (!changed.isEmpty()) face_.Shown(changed);
    face_.Settled();
}

void FrameShowing::Painted(const QRegion& region) { face_.Shown(region); }

long FrameShowing::Paints() const { return face_.ShownCount(); }

void FrameShowing::Repainted(long paintsBefore) {
    if (face_.ShownCount() != paintsBefore) face_.Settled();
}

void FrameShowing::ScreenUnknown() { face_.ScreenUnknown(); }

QRect BoundsOf(const std::vector<QRect>& bands) {
    QRect bounds;
    // A null rectangle united with a band gives that band, so an empty list gives an empty
    // rectangle.
    for (const QRect& band : bands) bounds |= band;
    return bounds;
}
