// Dials whose headers claim a face beyond its memory budget, loaded by the
// clock window on a screen scaled by VELMORIN_TEST_SCALE (set as
// QT_SCALE_FACTOR before the application starts), or on the first of two
// monitors of scales 1 and 2 (VELMORIN_TEST_MONITORS): the load fails as any
// failed load does, and the clock goes on.
#include "clock_test_support.h"

#include "bmp_builder.h"

#include "ClockLook.h"

#include <QApplication>
#include <QWheelEvent>

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace clocktest {
namespace {

// Set before main() builds the application, which reads them once.
#ifdef VELMORIN_TEST_MONITORS
// The clock stands on the monitor of scale 1 and may be moved to the other.
constexpr qreal kScale = 1;
constexpr qreal kHighestScale = 2;
const bool kScaleSet = qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELMORIN_TEST_MONITORS);
#else
constexpr qreal kScale = VELMORIN_TEST_SCALE;
constexpr qreal kHighestScale = kScale;
#define VELMORIN_STRING(x) #x
#define VELMORIN_STRING_OF(x) VELMORIN_STRING(x)
const bool kScaleSet = qputenv("QT_SCALE_FACTOR", VELMORIN_STRING_OF(VELMORIN_TEST_SCALE));
#endif

// A face beyond the budget would take many GiB: within this address space its
// allocations fail and the test fails, instead of the machine running out of
// memory. Room for the process as it is, the reader's two buffers of a
// picture at the reader's own limit (512 MiB each) and the largest face the
// budget allows.
constexpr rlim_t kRoomBeyondTheProcess = rlim_t{1536} << 20;

rlim_t AddressSpaceNow() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmSize:")) return static_cast<rlim_t>(std::stoull(line.substr(7))) << 10;
    }
    return 0;
}

bool LimitAddressSpace() {
    const rlimit limit{AddressSpaceNow() + kRoomBeyondTheProcess, AddressSpaceNow() + kRoomBeyondTheProcess};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}
const bool kAddressSpaceLimited = LimitAddressSpace();

const QString kAskAbort = QStringLiteral("画像の読込|画像の読込に失敗しました。\n中断しますか。");

// A run-length picture of any size in a few bytes: its stream only ends it.
std::string TinyRle4(const bmptest::TempDir& dir, int width, int height) {
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(1, 1, 4);
    bmp.info.biWidth = width;
    bmp.info.biHeight = height;
    bmp.info.biCompression = BI_RLE4;
    bmp.info.biSizeImage = 2;
    bmp.pixels = {0, 1};  // end of bitmap
    return dir.Write("huge.bmp", bmp);
}

bool FaceImageEmpty(const TForm1& f) {
    return !f.BmpInfo && !f.BmpBits && !f.BmpHandle && !f.PalHandle && !f.Region;
}

struct DialCase {
    const char* name;
    int width, height;
    bool fitsAtOne, fitsAtTwo;
    // At the highest scale of the monitors the clock may be moved to.
    bool Fits() const { return kHighestScale == 1 ? fitsAtOne : fitsAtTwo; }
};

class FaceMemoryTest : public ClockTest, public ::testing::WithParamInterface<DialCase> {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        ASSERT_TRUE(kScaleSet);
        ASSERT_TRUE(kAddressSpaceLimited);
    }
    bmptest::TempDir dir_;
};

TEST_P(FaceMemoryTest, StartUpLoadsOnlyADialWhoseFaceFitsOnEveryMonitor) {
    const DialCase& c = GetParam();
    Boxes boxes(IDNO);
    TForm1& f = Start(IniFor(TinyRle4(dir_, c.width, c.height), "TRNS=1\n"));
    ASSERT_EQ(f.devicePixelRatioF(), kScale) << "QT_SCALE_FACTOR did not reach the window";
    if (c.Fits()) {
        EXPECT_NE(f.BmpHandle, nullptr);
        EXPECT_EQ(f.size(), QSize(c.width, c.height));
        EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join("; ").toStdString();
        return;
    }
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_EQ(f.size(), QSize(TForm1::kLayoutWidth, TForm1::kLayoutHeight));
    ASSERT_EQ(boxes.messages.size(), 1) << "the start-up recovery asks as after any failed load";
    EXPECT_EQ(boxes.messages[0], kAskAbort);
    EXPECT_TRUE(f.isVisible()) << "No leaves the clock running without a picture";
    f.Timer1Timer();
    EXPECT_EQ(f.ComposedFace().size(), QSize(qRound(TForm1::kLayoutWidth * kScale), qRound(TForm1::kLayoutHeight * kScale)));
}

TEST_P(FaceMemoryTest, ReloadTakesOnlyADialWhoseFaceFitsAndOtherwiseKeepsTheSize) {
    const DialCase& c = GetParam();
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"));
    ASSERT_NE(f.BmpHandle, nullptr);
    f.FreeImage();
    f.Settings.FileName = TinyRle4(dir_, c.width, c.height);
    EXPECT_EQ(f.LoadImage(), c.Fits() ? 0 : 1);
    if (c.Fits()) return;
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_EQ(f.size(), QSize(200, 200));
    f.Timer1Timer();
    EXPECT_TRUE(boxes.exceptions.isEmpty()) << boxes.exceptions.join("; ").toStdString();
}

// 4096 x 2048 at 4 bits takes 196 MiB at scale 1 and 804 MiB at scale 2.
INSTANTIATE_TEST_SUITE_P(Dials, FaceMemoryTest,
                         ::testing::Values(DialCase{"HostileRle4OfFullSide", 32768, 32768, false, false},
                                           DialCase{"Rle4DialThatOnlyScaleOneHolds", 4096, 2048, true, false},
                                           DialCase{"SmallRle4Dial", 300, 200, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class FaceMemoryZoom : public ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        ASSERT_TRUE(kScaleSet);
        ASSERT_TRUE(kAddressSpaceLimited);
    }
    bmptest::TempDir dir_;
};

// A zoom the budget cannot hold is limited to the largest that fits, never
// below the dial's own size unless asked; the wheel cannot go beyond it; the
// file keeps the zoom asked for.
TEST_F(FaceMemoryZoom, ZoomIsLimitedToTheBudgetAndTheWheelStopsThere) {
    Boxes boxes(IDNO);
    const std::string dial = TinyRle4(dir_, 4096, 2048);
    TForm1& f = Start(IniFor(dial, "TRNS=1\nSCALE=400\n"));
    if (kHighestScale != 1) {
        EXPECT_TRUE(FaceImageEmpty(f)) << "too big at 100 % already: fails as without a zoom";
        return;
    }
    ASSERT_NE(f.BmpHandle, nullptr);
    const int zoom = f.ZoomInUse();
    EXPECT_GT(zoom, 100);
    EXPECT_LT(zoom, 200);
    EXPECT_EQ(f.size(), QSize(ZoomedLength(4096, zoom), ZoomedLength(2048, zoom)));
    QWheelEvent up(QPointF(10, 10), f.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f, &up);
    EXPECT_EQ(f.ZoomInUse(), zoom);
    Destroy();
    EXPECT_EQ(StoredInteger("SCALE"), 400);
}

TEST_F(FaceMemoryZoom, ZoomingOutLetsADialFitThatItsOwnSizeWouldNot) {
    Boxes boxes(IDNO);
    TForm1& f = Start(IniFor(TinyRle4(dir_, 4096, 2048), "TRNS=1\nSCALE=50\n"));
    ASSERT_NE(f.BmpHandle, nullptr);
    EXPECT_EQ(f.ZoomInUse(), 50);
    EXPECT_EQ(f.size(), QSize(2048, 1024));
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join("; ").toStdString();
}

}  // namespace
}  // namespace clocktest
