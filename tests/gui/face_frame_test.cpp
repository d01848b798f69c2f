// The presentation of the face without a window: each tick's changed
// rectangle, put on a "screen" image, must leave the screen equal to a face
// composed from scratch.
#include "ClockSettings.h"
#include "FaceFrame.h"
#include "FacePainter.h"
#include "device_pixels.h"

#include <QImage>
#include <QSet>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSide = 120;

// How a screen receives the frame: the changed rectangle, compared with a
// copy of the screen, or, as the ticks sent straight to the window do, the
// pending bands without a copy.
enum class Sending { ChangedRect, Bands };

// A screen that receives only what the frame says changed, in the device
// pixels of a screen scaled by `scale`, the face drawn as `view` says.
class Screen {
public:
    explicit Screen(FaceFrame& frame, qreal scale = 1, FaceView view = {}, Sending sending = Sending::ChangedRect)
        : frame_(frame), scale_(scale), view_(view), sending_(sending) {
        frame_.KeepScreenCopy(sending == Sending::ChangedRect);
    }

    // One tick: compose, send the changed rectangle (or the bands), tell the
    // frame. Gives the bounding box of what was sent.
    QRect Tick(const FaceLayout& layout) {
        frame_.Compose(layout, kSide, kSide, nullptr, scale_, view_);
        const QRect changed = frame_.ChangedRect();
        if (image_.isNull())
            image_ = QImage(DeviceSize(ZoomedSize(QSize(kSide, kSide), view_.scalePercent), scale_),
                            QImage::Format_RGB32);
        sentPixels_ = 0;
        if (!changed.isEmpty()) {
            QImage devicePixels = frame_.Image();
            devicePixels.setDevicePixelRatio(1);  // copied as they are, not scaled back
            QPainter painter(&image_);
            const std::vector<QRect> sent =
                sending_ == Sending::Bands ? frame_.PendingBands() : std::vector<QRect>{changed};
            for (const QRect& area : sent) {
                EXPECT_TRUE(changed.contains(area)) << "a band outside the changed rectangle";
                painter.drawImage(area.topLeft(), devicePixels, area);
                sentPixels_ += static_cast<long>(area.width()) * area.height();
            }
            frame_.Shown(QRegion(changed));
        }
        frame_.Settled();
        return changed;
    }
    long SentPixels() const { return sentPixels_; }
    // What the screen shows, with the frame's pixel ratio for comparing.
    QImage Image() const {
        QImage shown = image_;
        shown.setDevicePixelRatio(scale_);
        return shown;
    }

private:
    FaceFrame& frame_;
    qreal scale_;
    FaceView view_;
    Sending sending_;
    QImage image_;
    long sentPixels_ = 0;
};

FaceLayout LayoutAt(const ClockSettings& settings, int hour, int minute, int second) {
    return ComputeFaceLayout(settings, kSide, kSide, FaceTime{hour, minute, second});
}

struct ScaleCase {
    const char* name;
    qreal scale;
    FaceView view{};
};

class ScaledFaceFrame : public testing::TestWithParam<ScaleCase> {
protected:
    void TickThroughManyHandPositions(Sending sending) {
        const qreal scale = GetParam().scale;
        const FaceView view = GetParam().view;
        const ClockSettings settings = ClockSettings::Defaults();
        FaceFrame frame;
        Screen screen(frame, scale, view, sending);
        const QSize device = DeviceSize(ZoomedSize(QSize(kSide, kSide), view.scalePercent), scale);
        EXPECT_EQ(screen.Tick(LayoutAt(settings, 10, 8, 0)), QRect(QPoint(0, 0), device)) << "nothing shown yet";
        // Every hand in many positions, and each second hand's position again
        // (the first time a hand stands somewhere it is traced, then filled).
        for (int t = 1; t <= 3 * 3600; t += 37) {
            const FaceLayout layout = LayoutAt(settings, (10 + t / 3600) % 24, (8 + t / 60) % 60, t % 60);
            const QRect changed = screen.Tick(layout);
            SCOPED_TRACE(t);
            ASSERT_EQ(screen.Image(), ComposeFaceImage(layout, kSide, kSide, QImage(), scale, view))
                << "a pixel drawn outside what was sent stayed on the screen";
            // Without comparing, the boxes of hands that moved are sent whole.
            if (sending == Sending::ChangedRect) {
                EXPECT_LT(changed.width() * changed.height(), device.width() * device.height() / 2)
                    << "a tick sent the whole face";
            }
        }
    }
};

// The boxes of the hands must hold every pixel they draw, also when they are
// drawn at a screen's own resolution, zoomed or anti-aliased: a pixel
// outside would stay as a trail.
TEST_P(ScaledFaceFrame, EveryTickLeavesTheScreenEqualToAFreshFaceWhileSendingOnlyTheHands) {
    TickThroughManyHandPositions(Sending::ChangedRect);
}

// Without a copy of the screen nothing is compared: the bands must hold
// every pixel drawn and put back since the last showing.
TEST_P(ScaledFaceFrame, BandsWithoutAScreenCopyLeaveTheScreenEqualToAFreshFace) {
    TickThroughManyHandPositions(Sending::Bands);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFaceFrame,
                         testing::Values(ScaleCase{"Unscaled", 1}, ScaleCase{"OneAndAQuarter", 1.25},
                                         ScaleCase{"OneAndAHalf", 1.5}, ScaleCase{"OneAndThreeQuarters", 1.75},
                                         ScaleCase{"Double", 2}, ScaleCase{"Triple", 3},
                                         ScaleCase{"ZoomedToAQuarter", 1, {25, false}},
                                         ScaleCase{"ZoomedToHalf", 1, {50, false}},
                                         ScaleCase{"ZoomedBy150", 1, {150, false}},
                                         ScaleCase{"ZoomedBy250", 1, {250, false}},
                                         ScaleCase{"ZoomedBy400", 1, {400, false}},
                                         ScaleCase{"ZoomedBy130AtOneAndAHalf", 1.5, {130, false}},
                                         ScaleCase{"Smooth", 1, {100, true}},
                                         ScaleCase{"SmoothAtOneAndAHalf", 1.5, {100, true}},
                                         ScaleCase{"SmoothAtDouble", 2, {100, true}},
                                         ScaleCase{"SmoothZoomedToAQuarter", 1, {25, true}},
                                         ScaleCase{"SmoothZoomedBy170", 1, {170, true}},
                                         ScaleCase{"SmoothZoomedBy90AtOneAndAQuarter", 1.25, {90, true}}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

// Once the second hand's places are known, a tick sends its old and new
// pixels in bands, not the box around both: the gain is in slanted hands.
// Ticking second by second, the hour and minute hands mostly stand still,
// and what the second hand covered of them is given back as it was.
TEST(FaceFrame, TickingSecondBySecondSendsBandsSmallerThanTheChangedRectangle) {
    const ClockSettings settings = ClockSettings::Defaults();
    for (const qreal scale : {1.0, 2.0}) {
        FaceFrame frame;
        Screen screen(frame, scale, {}, Sending::Bands);
        long inBands = 0, inRectangles = 0;
        for (int second = 0; second < 3 * 60; ++second) {
            const FaceLayout layout = LayoutAt(settings, 10, 8 + second / 60, second % 60);
            const QRect changed = screen.Tick(layout);
            ASSERT_EQ(screen.Image(), ComposeFaceImage(layout, kSide, kSide, QImage(), scale))
                << "at scale " << scale << ", second " << second;
            if (second < 60) continue;  // each place traced
            inBands += screen.SentPixels();
            inRectangles += static_cast<long>(changed.width()) * changed.height();
        }
        EXPECT_LT(inBands, inRectangles * 4 / 5) << "at scale " << scale;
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

TEST(FaceFrame, APaintOfPartOfAnUnknownScreenLeavesTheWholeFaceToSend) {
    const ClockSettings settings = ClockSettings::Defaults();
    for (const bool screenCopy : {true, false}) {
        FaceFrame frame;
        frame.KeepScreenCopy(screenCopy);
        frame.Compose(LayoutAt(settings, 3, 0, 0), kSide, kSide, nullptr);
        frame.Shown(QRegion(0, 0, kSide / 2, kSide));
        frame.Settled();
        EXPECT_EQ(frame.ChangedRect(), QRect(0, 0, kSide, kSide)) << "with a screen copy: " << screenCopy;
    }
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

// Anti-aliasing is what SMOOTH adds: edge pixels between a hand's colour and
// the ground, where the aliased face has only the two.
TEST(FaceFrame, SmoothHandsBlendTheirEdgesAndAliasedOnesDoNot) {
    const FaceLayout layout = LayoutAt(ClockSettings::Defaults(), 10, 8, 37);
    auto colours = [&](bool smooth) {
        const QImage face = ComposeFaceImage(layout, kSide, kSide, QImage(), 1, {100, smooth});
        QSet<QRgb> seen;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) seen.insert(face.pixel(x, y));
        return seen.size();
    };
    EXPECT_EQ(ComposeFaceImage(layout, kSide, kSide, QImage(), 1, {100, false}),
              ComposeFaceImage(layout, kSide, kSide, QImage()))
        << "SMOOTH=0 is not today's face";
    EXPECT_LE(colours(false), 6) << "aliased drawing blended colours";
    EXPECT_GT(colours(true), 20) << "anti-aliased drawing left hard edges";
}

// Zoomed, the face is the one on a screen of that scale: the same pixels as
// the unzoomed face at scale 2, and at zoom 100 today's face.
TEST(FaceFrame, ZoomDrawsAsTheScreensScaleDoes) {
    const FaceLayout layout = LayoutAt(ClockSettings::Defaults(), 4, 41, 12);
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) picture.setPixel(x, y, qRgb(x * 2, y * 2, (x ^ y) & 0xFF));
    QImage zoomed = ComposeFaceImage(layout, kSide, kSide, picture, 1, {200, false});
    QImage scaled = ComposeFaceImage(layout, kSide, kSide, picture, 2);
    EXPECT_EQ(zoomed.size(), QSize(2 * kSide, 2 * kSide));
    EXPECT_EQ(zoomed.devicePixelRatio(), 1) << "the window's own ratio";
    scaled.setDevicePixelRatio(1);
    EXPECT_EQ(zoomed, scaled);
    EXPECT_EQ(ComposeFaceImage(layout, kSide, kSide, picture, 1, {100, false}),
              ComposeFaceImage(layout, kSide, kSide, picture));
}

struct CoverageCase {
    const char* name;
    qreal scale;
    int zoom;
    bool translucent;
};

class HandsFromCoverage : public testing::TestWithParam<CoverageCase> {};

// Hands filled from the pixels they covered before must be the painter's
// own, however often a hand comes back to a place, and the runs given back
// must hold every pixel that changed (the next tick restores only those).
TEST_P(HandsFromCoverage, EqualThePaintersHandsEveryTimeAHandComesBack) {
    const CoverageCase c = GetParam();
    const FaceView view{c.zoom, false};
    const ClockSettings settings = ClockSettings::Defaults();
    const QImage ground = ComposeFaceGround(LayoutAt(settings, 0, 0, 0), kSide, kSide, QImage(), c.scale, view,
                                            c.translucent);
    HandCoverage coverage;
    for (int round = 0; round < 3; ++round)
        for (int second = 0; second < 60; second += 7) {
            const FaceLayout layout = LayoutAt(settings, 7, (second * 3) % 60, second);
            QImage painted = ground.copy();
            DrawFaceHands(painted, layout, view);
            QImage filled = ground.copy();
            DrawnHands drawn;
            DrawFaceHands(filled, layout, view, &coverage, true, &drawn);
            const std::vector<HandCoverage::Run>& runs = drawn.runs;
            SCOPED_TRACE("round " + std::to_string(round) + ", second " + std::to_string(second));
            ASSERT_EQ(filled, painted) << "a hand from its coverage differs from the painter's";
            if (runs.empty()) continue;  // painted, with boxes
            QImage restored = filled.copy();
            for (const HandCoverage::Run& run : runs)
                for (int x = run.left; x < run.right; ++x) restored.setPixel(x, run.y, ground.pixel(x, run.y));
            ASSERT_EQ(restored, ground) << "a pixel the hands drew is not in their runs";
        }
}

INSTANTIATE_TEST_SUITE_P(Mappings, HandsFromCoverage,
                         testing::Values(CoverageCase{"Unscaled", 1, 100, false},
                                         CoverageCase{"OneAndAHalf", 1.5, 100, false},
                                         CoverageCase{"Double", 2, 100, false},
                                         CoverageCase{"ZoomedToAQuarter", 1, 25, false},
                                         CoverageCase{"ZoomedBy170AtOneAndAQuarter", 1.25, 170, false},
                                         CoverageCase{"TranslucentGround", 1, 100, true},
                                         CoverageCase{"TranslucentGroundAtDouble", 2, 100, true}),
                         [](const testing::TestParamInfo<CoverageCase>& info) { return std::string(info.param.name); });

}  // namespace
