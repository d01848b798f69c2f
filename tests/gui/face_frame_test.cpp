// The presentation of the face without a window: each tick's changed
// rectangle, put on a "screen" image, must leave the screen equal to a face
// composed from scratch.
#include "ClockSettings.h"
#include "FaceFrame.h"
#include "FacePainter.h"
#include "device_pixels.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSide = 120;

// A screen that receives only what the frame says changed, in the device
// pixels of a screen scaled by `scale`.
class Screen {
public:
    explicit Screen(FaceFrame& frame, qreal scale = 1) : frame_(frame), scale_(scale) {}

    // One tick: compose, send the changed rectangle, tell the frame.
    QRect Tick(const FaceLayout& layout) {
        frame_.Compose(layout, kSide, kSide, nullptr, scale_);
        const QRect changed = frame_.ChangedRect();
        if (image_.isNull()) image_ = QImage(DeviceSize(QSize(kSide, kSide), scale_), QImage::Format_RGB32);
        if (!changed.isEmpty()) {
            QImage devicePixels = frame_.Image();
            devicePixels.setDevicePixelRatio(1);  // copied as they are, not scaled back
            QPainter painter(&image_);
            painter.drawImage(changed.topLeft(), devicePixels, changed);
            frame_.Shown(QRegion(changed));
        }
        frame_.Settled();
        return changed;
    }
    // What the screen shows, with the frame's pixel ratio for comparing.
    QImage Image() const {
        QImage shown = image_;
        shown.setDevicePixelRatio(scale_);
        return shown;
    }

private:
    FaceFrame& frame_;
    qreal scale_;
    QImage image_;
};

FaceLayout LayoutAt(const ClockSettings& settings, int hour, int minute, int second) {
    return ComputeFaceLayout(settings, kSide, kSide, FaceTime{hour, minute, second});
}

struct ScaleCase {
    const char* name;
    qreal scale;
};

class ScaledFaceFrame : public testing::TestWithParam<ScaleCase> {};

// The boxes of the hands must hold every pixel they draw, also when they are
// drawn at a screen's own resolution: a pixel outside would stay as a trail.
TEST_P(ScaledFaceFrame, EveryTickLeavesTheScreenEqualToAFreshFaceWhileSendingOnlyTheHands) {
    const qreal scale = GetParam().scale;
    const ClockSettings settings = ClockSettings::Defaults();
    FaceFrame frame;
    Screen screen(frame, scale);
    const QSize device = DeviceSize(QSize(kSide, kSide), scale);
    EXPECT_EQ(screen.Tick(LayoutAt(settings, 10, 8, 0)), QRect(QPoint(0, 0), device)) << "nothing shown yet";
    for (int t = 1; t <= 3 * 3600; t += 37) {  // every hand in many positions
        const FaceLayout layout = LayoutAt(settings, (10 + t / 3600) % 24, (8 + t / 60) % 60, t % 60);
        const QRect changed = screen.Tick(layout);
        SCOPED_TRACE(t);
        ASSERT_EQ(screen.Image(), ComposeFaceImage(layout, kSide, kSide, QImage(), scale))
            << "a pixel drawn outside the hands' boxes stayed on the screen";
        EXPECT_LT(changed.width() * changed.height(), device.width() * device.height() / 2)
            << "a tick sent the whole face";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFaceFrame,
                         testing::Values(ScaleCase{"Unscaled", 1}, ScaleCase{"OneAndAQuarter", 1.25},
                                         ScaleCase{"OneAndAHalf", 1.5}, ScaleCase{"OneAndThreeQuarters", 1.75},
                                         ScaleCase{"Double", 2}, ScaleCase{"Triple", 3}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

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
