// What reached the screen, told to the frame the same way whichever way it
// went: the one place that keeps the order of FaceFrame's Shown, Settled and
// ScreenUnknown for every presenter.
#pragma once

#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

class FaceFrame;
class QWidget;

class FrameShowing {
public:
    FrameShowing(FaceFrame& face, const QWidget& window) : face_(face), window_(window) {}

    FaceFrame& Face() const { return face_; }

    // The frame of now is composed: what of it differs from the screen, to
    // be sent. Nothing when nothing did (the frame is settled) or the window
    // is hidden (the next showing sends everything).
    std::optional<QRect> ToSend();
    // The changed rectangle, all that differed, reached the window or the
    // display holds it for its moment.
    void Sent(const QRect& changed);
    // A paint put this part of the frame on the screen.
    void Painted(const QRegion& region);
    // How many paints have reached the screen.
    long Paints() const;
    // A repaint of what differed was asked for after `paintsBefore` paints:
    // unless the window system took none, everything is on the screen now.
    void Repainted(long paintsBefore);
    // Frames went to the screen another way (a cancelled queue, one never
    // sent): the next showing sends the frame whole.
    void ScreenUnknown();

    // The frame of now is the first of a queue: `changed` is what it sends.
    void QueueStarts(const QRect& changed) { lastSent_ = changed; }
    QRect LastSent() const { return lastSent_; }

private:
    FaceFrame& face_;
    const QWidget& window_;
    QRect lastSent_;
};

// The bounds of a frame's bands: its changed rectangle.
QRect BoundsOf(const std::vector<QRect>& bands);
