// The clock window on a screen scaled by VELMORIN_TEST_SCALE (set as
// QT_SCALE_FACTOR before the application starts): the face has the window's
// device pixels, the picture is spread over them as the outline is, the
// marks and hands are drawn at the device's resolution, what reaches the
// screen is the face, and a tick still sends only what changed.
#include "clock_test_support.h"

#include "device_pixels.h"
#include "dib_image.h"
#include "pixel_scale.h"

#include <QBackingStore>

#include <cmath>

namespace clocktest {
namespace {

constexpr qreal kScale = VELMORIN_TEST_SCALE;
#define VELMORIN_STRING(x) #x
#define VELMORIN_STRING_OF(x) VELMORIN_STRING(x)
// Before main() builds the application, which reads it once.
const bool kScaleSet = qputenv("QT_SCALE_FACTOR", VELMORIN_STRING_OF(VELMORIN_TEST_SCALE));

// The backing store that the offscreen platform paints into: what the screen shows.
QImage Shown(TForm1& f) {
    auto* screen = dynamic_cast<QImage*>(f.backingStore()->paintDevice());
    if (!screen) return {};
    QImage shown = screen->copy(QRect(QPoint(0, 0), DeviceSize(f))).convertToFormat(QImage::Format_RGB32);
    shown.setDevicePixelRatio(1);
    return shown;
}

QImage DevicePixelsOf(const QImage& face) {
    QImage pixels = face;
    pixels.setDevicePixelRatio(1);
    return pixels;
}

using ScaledClock = ClockTest;

TEST_F(ScaledClock, WindowKeepsThePictureSizeAndTheFaceHasItsDevicePixels) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"));
    ASSERT_TRUE(kScaleSet);
    ASSERT_EQ(f.devicePixelRatioF(), kScale) << "QT_SCALE_FACTOR did not reach the window";
    f.FormPaint();
    EXPECT_EQ(f.size(), QSize(200, 200));
    const QSize device(qRound(200 * kScale), qRound(200 * kScale));
    EXPECT_EQ(f.ComposedFace().size(), device);
    EXPECT_EQ(f.ComposedFace().devicePixelRatio(), kScale);
    EXPECT_EQ(Shown(f).size(), device) << "the backing store has another size than the face";
}

// Where no mark or hand lies, every device pixel shows the picture's pixel
// under its centre: the mapping the window's outline is scaled with.
TEST_F(ScaledClock, PictureIsSpreadOverTheDevicePixelsAsTheOutlineIs) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("shaded-24bit.bmp"), "TRNS=0\nMK_SIZE=0\nS_LENGTH=0\n"), {0, 0, 0});
    f.FormPaint();
    const QImage picture = DibToQImage(f.BmpHandle).convertToFormat(QImage::Format_RGB32);
    const QImage face = DevicePixelsOf(f.ComposedFace());
    const PixelMapping columns(picture.width(), face.width());
    const PixelMapping rows(picture.height(), face.height());
    // The hands at midnight stand straight up from the centre: leave out a
    // band around the middle column.
    const int handsLeft = face.width() / 2 - 12, handsRight = face.width() / 2 + 12;
    int compared = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            if (x >= handsLeft && x <= handsRight) continue;
            ASSERT_EQ(face.pixel(x, y), picture.pixel(columns.SourceOf(x), rows.SourceOf(y)))
                << "device pixel " << x << ", " << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, face.width() * face.height() / 2);
}

// Drawn at the device's resolution, a slanted hand has steps of one device
// pixel; a face drawn at the picture's size and scaled up would have steps
// of whole picture pixels, every block of scale × scale device pixels alike.
TEST_F(ScaledClock, HandsAreDrawnAtTheDevicesResolution) {
    if (kScale < 2 || kScale != std::floor(kScale))
        GTEST_SKIP() << "blocks of whole picture pixels exist at whole scales of 2 and more only";
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\nMK_SIZE=0\n"), {1, 50, 20});
    f.FormPaint();
    const QImage face = DevicePixelsOf(f.ComposedFace());
    const int step = static_cast<int>(kScale);
    int mixedBlocks = 0;
    for (int y = 0; y + step <= face.height(); y += step) {
        for (int x = 0; x + step <= face.width(); x += step) {
            bool alike = true;
            for (int dy = 0; dy < step; ++dy)
                for (int dx = 0; dx < step; ++dx) alike = alike && face.pixel(x + dx, y + dy) == face.pixel(x, y);
            mixedBlocks += alike ? 0 : 1;
        }
    }
    EXPECT_GT(mixedBlocks, 40) << "the hands look scaled up from the picture's size";
}

// After each tick the window's backing store holds the face just composed,
// also when part of the window was repainted in logical pixels in between.
TEST_F(ScaledClock, ScreenHoldsTheFaceAfterEveryTick) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"), {10, 8, 30});
    ASSERT_TRUE(f.isVisible());
    f.FormPaint();
    for (int step = 0; step < 40; ++step) {
        time_ = {10 + step / 9, (8 + step * 5) % 60, (31 + step * 7) % 60};
        if (step % 3 == 0) f.repaint(QRect(step % 7, step % 5, f.width() / 2 + 1, f.height() / 3 + 1));
        f.FormPaint();
        ASSERT_EQ(Shown(f), DevicePixelsOf(f.ComposedFace())) << "step " << step;
    }
}

TEST_F(ScaledClock, TickSendsOnlyTheChangedPart) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"), {10, 8, 30});
    f.FormPaint();
    time_ = {10, 8, 31};
    f.FormPaint();
    const QRect changed = f.LastPresentedRect();
    const QSize device = f.ComposedFace().size();
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_LT(changed.width() * changed.height(), device.width() * device.height() / 4)
        << "a tick should not resend the face";
    f.FormPaint();  // same second
    EXPECT_TRUE(f.LastPresentedRect().isEmpty());
}

}  // namespace
}  // namespace clocktest
