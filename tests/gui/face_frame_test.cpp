// The presentation of the face without a window: each tick's changed
// rectangle, put on a "screen" image, must leave the screen equal to a face
// composed from scratch.
#include "ClockSettings.h"
#include "FaceFrame.h"
#include "FacePainter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr int kSide = 120;

// A screen that receives only what the frame says changed.
class Screen {
public:
    explicit Screen(FaceFrame& frame) : frame_(frame) {}

    // One tick: compose, send the changed rectangle, tell the frame.
    QRect Tick(const FaceLayout& layout) {
        frame_.Compose(layout, kSide, kSide, nullptr);
        const QRect changed = frame_.ChangedRect();
        if (image_.isNull()) image_ = QImage(kSide, kSide, QImage::Format_RGB32);
        if (!changed.isEmpty()) {
            QPainter painter(&image_);
            painter.drawImage(changed.topLeft(), frame_.Image(), changed);
            frame_.Shown(QRegion(changed));
        }
        frame_.Settled();
        return changed;
    }
    const QImage& Image() const { return image_; }

private:
    FaceFrame& frame_;
    QImage image_;
};

FaceLayout LayoutAt(const ClockSettings& settings, int hour, int minute, int second) {
    return ComputeFaceLayout(settings, kSide, kSide, FaceTime{hour, minute, second});
}

TEST(FaceFrame, EveryTickLeavesTheScreenEqualToAFreshFaceWhileSendingOnlyTheHands) {
    const ClockSettings settings = ClockSettings::Defaults();
    FaceFrame frame;
    Screen screen(frame);
    EXPECT_EQ(screen.Tick(LayoutAt(settings, 10, 8, 0)), QRect(0, 0, kSide, kSide)) << "nothing shown yet";
    for (int t = 1; t <= 3 * 3600; t += 37) {  // every hand in many positions
        const FaceLayout layout = LayoutAt(settings, (10 + t / 3600) % 24, (8 + t / 60) % 60, t % 60);
        const QRect changed = screen.Tick(layout);
        SCOPED_TRACE(t);
        ASSERT_EQ(screen.Image(), ComposeFaceImage(layout, kSide, kSide, QImage()))
            << "a pixel drawn outside the hands' boxes stayed on the screen";
        EXPECT_LT(changed.width() * changed.height(), kSide * kSide) << "a tick sent the whole face";
    }
}

TEST(FaceFrame, SameSecondAgainSendsNothing) {
    const ClockSettings settings = ClockSettings::Defaults();
    FaceFrame frame;
    Screen screen(frame);
    screen.Tick(LayoutAt(settings, 3, 0, 0));
    EXPECT_TRUE(screen.Tick(LayoutAt(settings, 3, 0, 0)).isEmpty());
}

TEST(FaceFrame, GroundChangesAndAnUnknownScreenSendTheWholeFace) {
    ClockSettings settings = ClockSettings::Defaults();
    FaceFrame frame;
    Screen screen(frame);
    screen.Tick(LayoutAt(settings, 3, 0, 0));

    settings.MK_COLOR = 13;  // the ground's key changes with the marks
    const FaceLayout redMarks = LayoutAt(settings, 3, 0, 1);
    screen.Tick(redMarks);
    EXPECT_EQ(screen.Image(), ComposeFaceImage(redMarks, kSide, kSide, QImage()));

    frame.ScreenUnknown();
    frame.Compose(redMarks, kSide, kSide, nullptr);
    EXPECT_EQ(frame.ChangedRect(), QRect(0, 0, kSide, kSide));
}

TEST(FaceFrame, PaintsThatDoNotReachTheScreenKeepTheirAreaPending) {
    const ClockSettings settings = ClockSettings::Defaults();
    FaceFrame frame;
    Screen screen(frame);
    screen.Tick(LayoutAt(settings, 3, 0, 0));
    // Composed but never shown (a repaint the window system dropped): the
    // next tick must still send the hands of this second's change.
    frame.Compose(LayoutAt(settings, 3, 0, 20), kSide, kSide, nullptr);
    const FaceLayout later = LayoutAt(settings, 3, 0, 40);
    screen.Tick(later);
    EXPECT_EQ(screen.Image(), ComposeFaceImage(later, kSide, kSide, QImage()));
}

}  // namespace
