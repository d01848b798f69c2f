// The clock's zoom (SCALE), opacity (OPACITY) and smooth hands (SMOOTH) on a
// screen scaled by VELMORIN_TEST_SCALE: read from the settings file, and
// zoom and opacity changed by Ctrl or Shift and the mouse wheel.
#include "clock_test_support.h"

#include "FacePainter.h"
#include "device_pixels.h"
#include "dib_image.h"
#include "dib_pixels.h"
#include "pixel_scale.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QWindow>

namespace clocktest {
namespace {

constexpr qreal kScreenScale = VELMORIN_TEST_SCALE;
constexpr QSize kDialSize(200, 200);  // DEFAULT.BMP

// Turns the wheel over the window's centre, as the window system sends it.
void Wheel(TForm1& f, Qt::KeyboardModifiers held, int angleDelta, QPoint angle = {}) {
    const QPointF at(f.width() / 2.0, f.height() / 2.0);
    QWheelEvent event(at, f.mapToGlobal(at), QPoint(), angle.isNull() ? QPoint(0, angleDelta) : angle,
                      Qt::NoButton, held, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &event);
}

QPoint CentreTwice(const TForm1& f) { return 2 * f.pos() + QPoint(f.width(), f.height()); }

struct ZoomCase {
    const char* name;
    const char* lines;  // INI lines beyond the picture
    int zoom;           // as shown
    int stored;         // SCALE in the file after the clock ends; -1: not written
};

class ZoomFromTheFile : public ClockTest, public ::testing::WithParamInterface<ZoomCase> {};

// The window, the face's device pixels and the picture in them follow the
// zoom; the file keeps what it held.
TEST_P(ZoomFromTheFile, SizesTheWindowAndTheFaceAndLeavesTheFileAsItWas) {
    const ZoomCase& c = GetParam();
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("shaded-24bit.bmp"), std::string("TRNS=0\nMK_SIZE=0\nS_LENGTH=0\n") + c.lines),
                      {0, 0, 0});
    f.FormPaint();
    EXPECT_EQ(f.ZoomInUse(), c.zoom);
    const QSize own(220, 220);  // shaded-24bit.bmp
    const QSize logical(ZoomedLength(own.width(), c.zoom), ZoomedLength(own.height(), c.zoom));
    EXPECT_EQ(f.size(), logical);
    const QSize device = DeviceSize(logical, kScreenScale);
    ASSERT_EQ(f.ComposedFace().size(), device);
    EXPECT_EQ(f.ComposedFace().devicePixelRatio(), kScreenScale);

    // Where no hand lies (midnight: straight up), each device pixel shows the
    // picture's pixel the outline's mapping gives it.
    const QImage picture = DibToQImage(f.BmpHandle).convertToFormat(QImage::Format_RGB32);
    QImage face = f.ComposedFace();
    face.setDevicePixelRatio(1);
    const PixelMapping columns(picture.width(), face.width()), rows(picture.height(), face.height());
    for (int y = 0; y < face.height(); y += 3)
        for (int x = 0; x < face.width() / 3; ++x)
            ASSERT_EQ(face.pixel(x, y), picture.pixel(columns.SourceOf(x), rows.SourceOf(y)))
                << "device pixel " << x << ", " << y;

    Destroy();
    EXPECT_EQ(StoredInteger("SCALE"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ZoomFromTheFile,
    ::testing::Values(ZoomCase{"NoKeyIsTodaysSize", "", 100, -1}, ZoomCase{"Hundred", "SCALE=100\n", 100, 100},
                      ZoomCase{"OneAndAHalf", "SCALE=150\n", 150, 150}, ZoomCase{"Half", "SCALE=50\n", 50, 50},
                      ZoomCase{"OddPercent", "SCALE=133\n", 133, 133},
                      ZoomCase{"BeyondTheMostIsShownAtTheMost", "SCALE=1000\n", 400, 1000},
                      ZoomCase{"BelowTheLeastIsShownAtTheLeast", "SCALE=10\n", 25, 10},
                      ZoomCase{"NegativeIsShownAtTheLeast", "SCALE=-5\n", 25, -5},
                      ZoomCase{"NotANumberIsTheDefault", "SCALE=big\n", 100, 100}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) { return std::string(info.param.name); });

using ZoomedClock = ClockTest;

// The outline is the picture's, through the mapping the picture is drawn with.
TEST_F(ZoomedClock, OutlineIsThePicturesAtTheZoom) {
    Boxes boxes;
    for (const int zoom : {150, 70}) {
        SCOPED_TRACE(zoom);
        TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\nSCALE=" + std::to_string(zoom) + "\n"));
        const int transparent = GetDibPixel(f.BmpInfo, f.BmpBits, 0, 0);
        const QRegion mask = f.mask();
        const PixelMapping columns(kDialSize.width(), f.width()), rows(kDialSize.height(), f.height());
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x) {
                const int source = GetDibPixel(f.BmpInfo, f.BmpBits, columns.SourceOf(x), rows.SourceOf(y));
                ASSERT_EQ(mask.contains(QPoint(x, y)), source != transparent) << x << ", " << y;
            }
        Destroy();
    }
}

TEST_F(ZoomedClock, CtrlWheelZoomsInStepsAroundTheCentreAndSavesTheZoom) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\nFORM_LEFT=300\nFORM_TOP=200\n"));
    const QPoint centre = CentreTwice(f);
    Wheel(f, Qt::ControlModifier, 120);
    EXPECT_EQ(f.size(), QSize(220, 220));
    EXPECT_EQ(CentreTwice(f), centre) << "the dial's centre moved";
    EXPECT_EQ(StoredInteger("SCALE"), 110);
    f.FormPaint();
    EXPECT_EQ(f.ComposedFace().size(), DeviceSize(QSize(220, 220), kScreenScale));

    Wheel(f, Qt::ControlModifier, -360);
    EXPECT_EQ(f.size(), QSize(160, 160));
    EXPECT_EQ(CentreTwice(f), centre);
    EXPECT_EQ(StoredInteger("SCALE"), 80);

    // A high-resolution wheel: eighths of a notch make one step.
    for (int i = 0; i < 7; ++i) Wheel(f, Qt::ControlModifier, 15);
    EXPECT_EQ(f.ZoomInUse(), 80);
    Wheel(f, Qt::ControlModifier, 15);
    EXPECT_EQ(f.ZoomInUse(), 90);
    EXPECT_EQ(StoredInteger("SCALE"), 90);

    for (int i = 0; i < 10; ++i) Wheel(f, Qt::ControlModifier, -120);
    EXPECT_EQ(f.ZoomInUse(), 25) << "zoomed out beyond the least";
    EXPECT_EQ(f.size(), QSize(50, 50));
    f.FormPaint();
    EXPECT_EQ(f.ComposedFace().size(), DeviceSize(QSize(50, 50), kScreenScale));
}

TEST_F(ZoomedClock, ShiftWheelChangesTheOpacityInStepsAndSavesIt) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    Wheel(f, Qt::ShiftModifier, 120);
    EXPECT_EQ(f.windowOpacity(), 1.0);
    EXPECT_EQ(StoredInteger("OPACITY"), -1) << "no change, nothing written";
    Wheel(f, Qt::ShiftModifier, -240);
    EXPECT_NEAR(f.windowOpacity(), 0.90, 0.01);
    EXPECT_EQ(StoredInteger("OPACITY"), 90);
    // Some systems send Shift + wheel sideways.
    Wheel(f, Qt::ShiftModifier, 0, QPoint(-120, 0));
    EXPECT_EQ(StoredInteger("OPACITY"), 85);
    for (int i = 0; i < 30; ++i) Wheel(f, Qt::ShiftModifier, -120);
    EXPECT_NEAR(f.windowOpacity(), 0.10, 0.01) << "never fully transparent";
    EXPECT_EQ(StoredInteger("OPACITY"), 10);
    EXPECT_EQ(f.size(), kDialSize) << "opacity does not zoom";
}

// The wheel alone, or with other keys held, changes nothing and writes nothing.
TEST_F(ZoomedClock, OtherWheelsChangeNothing) {
    Boxes boxes;
    const std::string ini = IniFor(Dial("DEFAULT.BMP"), "FORM_LEFT=30\nFORM_TOP=40\n");
    TForm1& f = Start(ini);
    const QRect before = f.geometry();
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier}) {
        Wheel(f, held, 120);
        Wheel(f, held, -480);
    }
    EXPECT_EQ(f.geometry(), before);
    EXPECT_EQ(f.windowOpacity(), 1.0);
    EXPECT_EQ(ReadIni(), ini);
}

struct OpacityCase {
    const char* name;
    const char* lines;
    qreal opacity;
};

class OpacityFromTheFile : public ClockTest, public ::testing::WithParamInterface<OpacityCase> {};

TEST_P(OpacityFromTheFile, SetsTheWindowsOpacityWithinItsRange) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), GetParam().lines));
    EXPECT_NEAR(f.windowOpacity(), GetParam().opacity, 1.0 / 255) << "the widget keeps 8 bits of it";
    EXPECT_EQ(f.windowHandle()->opacity(), GetParam().opacity) << "the native window's own value";
}

INSTANTIATE_TEST_SUITE_P(
    Values, OpacityFromTheFile,
    ::testing::Values(OpacityCase{"NoKeyIsOpaque", "", 1}, OpacityCase{"Half", "OPACITY=50\n", 0.5},
                      OpacityCase{"ZeroIsTheLeast", "OPACITY=0\n", 0.1},
                      OpacityCase{"BeyondFullIsOpaque", "OPACITY=250\n", 1}),
    [](const ::testing::TestParamInfo<OpacityCase>& info) { return std::string(info.param.name); });

// SMOOTH=0 is today's face; SMOOTH=1 leaves nothing of the last hands behind.
TEST_F(ZoomedClock, SmoothOffIsTodaysFaceAndSmoothOnLeavesNoTrail) {
    Boxes boxes;
    TForm1& today = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"), {7, 21, 48});
    today.FormPaint();
    const QImage todays = today.ComposedFace();
    Destroy();
    TForm1& off = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\nSMOOTH=0\n"), {7, 21, 48});
    off.FormPaint();
    EXPECT_EQ(off.ComposedFace(), todays);
    Destroy();

    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\nSMOOTH=1\nSCALE=130\n"), {7, 21, 48});
    f.FormPaint();
    EXPECT_NE(f.ComposedFace(), todays);
    for (int t = 1; t < 200; t += 7) {
        time_ = {(7 + t / 60) % 24, (21 + t) % 60, (48 + t * 13) % 60};
        f.FormPaint();
        FaceFrame fresh;
        fresh.Compose(ComputeFaceLayout(f.Settings, kDialSize.width(), kDialSize.height(), time_), kDialSize.width(),
                      kDialSize.height(), f.BmpHandle, kScreenScale, {130, true});
        ASSERT_EQ(f.ComposedFace(), fresh.Image()) << "a trail at step " << t;
    }
}

// An SVG dial is drawn anew at the window's device pixels, not spread from
// its own size: at every zoom and screen scale the face holds the drawing as
// the renderer makes it at that resolution.
TEST_F(ZoomedClock, SvgDialIsDrawnAtTheDevicesResolutionAtEveryZoom) {
    Boxes boxes;
    const QString file = QString::fromStdString(Dial("vector.svg"));
    for (const int zoom : {100, 250}) {
        SCOPED_TRACE(zoom);
        TForm1& f = Start(IniFor(Dial("vector.svg"), "TRNS=0\nMK_SIZE=0\nS_LENGTH=0\nH_LENGTH=0\nM_LENGTH=0\nSCALE=" +
                                                         std::to_string(zoom) + "\n"),
                          {0, 0, 0});
        f.FormPaint();
        const QSize own(200, 200);  // vector.svg's width and height
        ASSERT_EQ(f.size(), QSize(ZoomedLength(own.width(), zoom), ZoomedLength(own.height(), zoom)));
        QImage face = f.ComposedFace().convertToFormat(QImage::Format_RGB32);
        face.setDevicePixelRatio(1);
        ASSERT_EQ(face.size(), DeviceSize(f.size(), kScreenScale));

        QImage drawing(face.size(), QImage::Format_ARGB32_Premultiplied);
        drawing.fill(Qt::transparent);
        {
            QPainter painter(&drawing);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            QSvgRenderer(file).render(&painter, QRectF(QPointF(0, 0), QSizeF(face.size())));
        }
        QImage expected(face.size(), QImage::Format_RGB32);
        expected.fill(Qt::white);
        QPainter(&expected).drawImage(0, 0, drawing);

        // Away from the centre, where the disc lies, pixel for pixel within
        // the rounding of blending twice.
        const QRect disc(face.width() / 2 - face.width() / 8, face.height() / 2 - face.height() / 8,
                         face.width() / 4, face.height() / 4);
        int differing = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                if (disc.contains(x, y)) continue;
                const QRgb a = face.pixel(x, y), b = expected.pixel(x, y);
                differing += std::abs(qRed(a) - qRed(b)) > 2 || std::abs(qGreen(a) - qGreen(b)) > 2 ||
                             std::abs(qBlue(a) - qBlue(b)) > 2;
            }
        EXPECT_EQ(differing, 0) << "of " << face.width() << " x " << face.height() << " device pixels";
        Destroy();
    }
}

}  // namespace
}  // namespace clocktest
