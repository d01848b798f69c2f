// The clock window on the offscreen platform: loading and releasing the
// picture, the window's shape, the painted face, the tick and the INI file.
#include "clock_test_support.h"

#include "bmp_builder.h"
#include "bmpsuite.h"
#include "inifile.h"
#include "dib_image.h"

#include <QBitmap>
#include <QTimer>

#include <filesystem>

namespace clocktest {
namespace {

// The tests put up a real TForm1 from INI text and a pinned time, then read its public state, its
// window mask and the face it composed. Start builds and shows the form, and the Boxes object made
// before it records message boxes and supplies the answer to them. Two tables drive most of the
// picture and face checks: PictureCase rows cover size and shape, FaceCase rows cover colours at
// points computed from the layout. Tests that look at the saved settings call Destroy first, so
// that what the form writes as it ends is in the file.
QRgb Rgb(std::uint32_t bbggrr) { return qRgb(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF); }
constexpr QRgb kWhite = 0xFFFFFFFF;

// All five must be null together, so a load or release that leaves even one behind is caught.
bool FaceImageEmpty(const TForm1& f) {
    return !f.BmpInfo && !f.BmpBits && !f.BmpHandle && !f.PalHandle && !f.Region;
}

// A one-colour picture: its region has no pixel at all.
std::string OneColourPicture(const bmptest::TempDir& dir, int width, int height) {
    bmptest::BmpBuilder bmp = bmptest::MakeBmp(width, height, 24);
    // Every pixel becomes 0x404040, the same as the top-left one, so cutting away the top-left
    // colour takes the whole picture.
    std::fill(bmp.pixels.begin(), bmp.pixels.end(), BYTE{0x40});
    return dir.Write("flat.bmp", bmp);
}

// ---------------------------------------------------------------------------
// The picture's lifecycle and the window's shape.

struct PictureCase {
    const char* name;
    // A function rather than a path, because the table is built before a test runs, while the
    // picture may have to be written into that test's own folder.
    std::string (*file)(const bmptest::TempDir&);
    const char* trns;
    QSize size;
    // kRectangular expects no region and no mask, kCut a mask without the top-left pixel but with
    // the centre, and kNothing a region that leaves no pixel of the window.
    enum Shape { kRectangular, kCut, kNothing } shape;
};

class PictureTest : public ClockTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(PictureTest, LoadsAtThePictureSizeWithItsShape) {
    const PictureCase& c = GetParam();
    bmptest::TempDir dir;
    const std::string file = c.file(dir);
    // Only cases whose picture lies in the suite's folder depend on it; the dial and generated
    // pictures run regardless.
    if (file.starts_with(bmpsuite::Folder().string())) {
        VELMORIN_SKIP_WITHOUT_BMPSUITE();
    }
    Boxes boxes;
    TForm1& f = Start(IniFor(file, std::string("TRNS=") + c.trns + "\n"));
    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join("; ").toStdString();
    ASSERT_NE(f.BmpInfo, nullptr);
    EXPECT_NE(f.BmpBits, nullptr);
    EXPECT_NE(f.BmpHandle, nullptr);
    EXPECT_EQ(f.size(), c.size);
    switch (c.shape) {
    case PictureCase::kRectangular:
        EXPECT_EQ(f.Region, nullptr);
        EXPECT_FALSE(f.Shape().HasRegion());
        EXPECT_TRUE(f.mask().isEmpty()) << "the window should stay rectangular";
        break;
    case PictureCase::kCut:
        EXPECT_NE(f.Region, nullptr);
        EXPECT_FALSE(f.mask().contains(QPoint(0, 0))) << "the top-left colour is cut away";
        EXPECT_TRUE(f.mask().contains(QPoint(c.size.width() / 2, c.size.height() / 2)));
        break;
    case PictureCase::kNothing:
        EXPECT_NE(f.Region, nullptr);
        EXPECT_FALSE(f.mask().isEmpty()) << "an empty mask would show the whole window";
        // Qt takes an empty mask as no mask at all, so a fully cut window needs a mask that is not
        // empty yet lies wholly outside the window's rectangle. The two checks together pin that
        // down.
        EXPECT_TRUE((f.mask() & f.rect()).isEmpty()) << "no pixel of the window may remain";
        break;
    }

    // Freeing must undo the mask along with the handles, or the next picture would start with the
    // old outline; the size stays until another load sets it.
    f.FreeImage();
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_TRUE(f.mask().isEmpty()) << "releasing the picture makes the window rectangular again";
    EXPECT_EQ(f.size(), c.size) << "releasing does not resize";
    f.FreeImage();  // harmless twice
    EXPECT_TRUE(FaceImageEmpty(f));
}

// TRNS=1 alone does not cut a window: the 1-bit and 4-bit pictures expect none. The flat picture
// shows the other extreme, leaving nothing with TRNS=1 but a plain 1 x 1 rectangle with TRNS=0.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureTest,
    ::testing::Values(
        PictureCase{"DefaultDialIsCutToItsFace", [](const bmptest::TempDir&) { return Dial("DEFAULT.BMP"); },
                    "1", {200, 200}, PictureCase::kCut},
        PictureCase{"TransparencyOffStaysRectangular",
                    [](const bmptest::TempDir&) { return Dial("DEFAULT.BMP"); }, "0", {200, 200},
                    PictureCase::kRectangular},
        PictureCase{"OneBitHasNoRegion", [](const bmptest::TempDir&) { return Suite("g/pal1.bmp"); }, "1",
                    {127, 64}, PictureCase::kRectangular},
        PictureCase{"FourBitHasNoRegion", [](const bmptest::TempDir&) { return Suite("g/pal4.bmp"); }, "1",
                    {127, 64}, PictureCase::kRectangular},
        PictureCase{"TopDownTakesItsRowCount", [](const bmptest::TempDir&) { return Suite("g/pal8topdown.bmp"); },
                    "0", {127, 64}, PictureCase::kRectangular},
        PictureCase{"OneColourLeavesNothing",
                    [](const bmptest::TempDir& d) { return OneColourPicture(d, 40, 30); }, "1", {40, 30},
                    PictureCase::kNothing},
        PictureCase{"OnePixel", [](const bmptest::TempDir& d) { return OneColourPicture(d, 1, 1); }, "0",
                    {1, 1}, PictureCase::kRectangular}),
    [](const auto& info) { return std::string(info.param.name); });

// The RLE dial's size comes from its own header.
TEST_F(ClockTest, RleDialTakesItsHeaderSize) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("round-rle8.bmp"), "TRNS=1\n"));
    ASSERT_NE(f.BmpInfo, nullptr);
    // biHeight is negative in a top-down bitmap, so only its absolute value is the row count.
    EXPECT_EQ(f.size(), QSize(f.BmpInfo->bmiHeader.biWidth, std::abs(f.BmpInfo->bmiHeader.biHeight)));
    EXPECT_NE(f.Region, nullptr);
}

TEST_F(ClockTest, FailedFirstLoadKeepsTheLayoutSizeAndAsks) {
    Boxes boxes(IDNO);
    TForm1& f = Start(IniFor("/nonexistent/dial.bmp"));
    EXPECT_EQ(f.size(), QSize(TForm1::kLayoutWidth, TForm1::kLayoutHeight));
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_TRUE(f.mask().isEmpty());
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0], QStringLiteral("画像の読込|画像の読込に失敗しました。\n中断しますか。"));
    EXPECT_TRUE(f.isVisible()) << "No leaves the clock running without a picture";

    // Ticks without a picture still draw the face, on white.
    f.Timer1Timer();
    // The corner is out of reach of the hands and marks, so it shows the bare ground.
    EXPECT_EQ(f.ComposedFace().pixel(0, 0), kWhite);
    EXPECT_TRUE(f.Timer1->isActive());
}

TEST_F(ClockTest, YesAfterAFailedFirstLoadEndsTheProgramAndKeepsTheFailedName) {
    Boxes boxes(IDYES);
    TForm1& f = Start(IniFor("missing.bmp"));
    // Pending events run before visibility is checked, so a close that is queued rather than done
    // at once still counts.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.isVisible()) << "Yes should have closed the clock";
    Destroy();
    platform::TIniFile ini(IniPath());
    // The fallback "?" tells a lost key apart from a kept name.
    EXPECT_EQ(ini.ReadString("VELMORIN", "FILENAME", "?"), "missing.bmp");
}

TEST_F(ClockTest, EmptyFileNameFailsTheLoad) {
    Boxes boxes(IDNO);
    TForm1& f = Start("[VELMORIN]\nFILENAME=\n");
    // An empty value is kept as it is and fails to load. That differs from a missing key, which
    // falls back to DEFAULT.BMP.
    EXPECT_TRUE(f.Settings.FileName.empty());
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_EQ(boxes.messages.size(), 1);
}

TEST_F(ClockTest, FailedReloadKeepsThePreviousSizeWithoutRegion) {
    VELMORIN_SKIP_WITHOUT_BMPSUITE();
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"));
    ASSERT_NE(f.Region, nullptr);
    f.FreeImage();
    f.Settings.FileName = Suite("b/badbitcount.bmp");
    // LoadImage returns 1 on failure and 0 on success. The old picture is freed first, so after
    // the failure nothing of it remains but the 200 x 200 size, and a later good load must still
    // work on the same form.
    EXPECT_EQ(f.LoadImage(), 1);
    EXPECT_TRUE(FaceImageEmpty(f));
    EXPECT_EQ(f.size(), QSize(200, 200));
    EXPECT_TRUE(f.mask().isEmpty());

    f.Settings.FileName = Dial("shaded-24bit.bmp");
    EXPECT_EQ(f.LoadImage(), 0);
    EXPECT_NE(f.BmpHandle, nullptr);
}

TEST_F(ClockTest, ManyLoadsAndFreesLeaveNoObjects) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"));
    for (int i = 0; i < 50; ++i) {
        f.FreeImage();
        ASSERT_EQ(f.LoadImage(), 0);
    }
    f.FreeImage();
    // The form is still alive here, so FreeImage itself must have given up what the loads made.
    // With one load in Start and 50 in the loop, a single object lost per load would show as 51
    // too many.
    EXPECT_EQ(GdiObjectCount(), objectsAtStart_);
}

TEST_F(ClockTest, RelativeNameIsLookedUpInTheCurrentFolder) {
    bmptest::TempDir dir;
    std::filesystem::copy_file(Dial("DEFAULT.BMP"), dir.Path("DEFAULT.BMP"));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path(""));
    Boxes boxes;
    TForm1& f = Start("");  // no settings at all: the default picture
    // The current folder belongs to the whole process. It is needed only while Start loads the
    // picture, so it is put back before the checks.
    std::filesystem::current_path(previous);
    EXPECT_EQ(f.Settings.FileName, "DEFAULT.BMP");
    EXPECT_NE(f.BmpHandle, nullptr);
    EXPECT_TRUE(boxes.messages.isEmpty());
}

// ---------------------------------------------------------------------------
// The painted face at pinned times.

struct Probe {
    const char* what;
    // A function of the layout, because the point is known only once the window size, settings and
    // time are.
    FacePoint (*where)(const FaceLayout&);
    std::uint32_t colour;  // 0x00BBGGRR; kWhiteGround for the white ground
};
constexpr std::uint32_t kWhiteGround = 0x00FFFFFF;

struct FaceCase {
    const char* name;
    const char* ini;  // on top of no picture, H green, M blue, S red, marks navy
    FaceTime time;
    std::vector<Probe> probes;
};

FacePoint Centre(const FaceLayout& l) { return l.centre; }
FacePoint HourEnd(const FaceLayout& l) { return l.hourEnd; }
FacePoint MinuteEnd(const FaceLayout& l) { return l.minuteEnd; }
FacePoint SecondEnd(const FaceLayout& l) { return l.secondEnd; }
FacePoint Mark6(const FaceLayout& l) { return l.markCentres[6]; }
FacePoint Mark9(const FaceLayout& l) { return l.markCentres[9]; }
FacePoint Corner(const FaceLayout&) { return {0, 0}; }
// Half-way up the hour hand at 12 o'clock, where the minute hand covers it.
FacePoint HourMiddle(const FaceLayout& l) { return {(l.centre.x + l.hourEnd.x) / 2, (l.centre.y + l.hourEnd.y) / 2}; }

// The high byte is blue: 0x00FF0000 goes through Rgb as red 0, green 0, blue 255.
constexpr std::uint32_t kGreen = 0x00008000, kBlue = 0x00FF0000, kRed = 0x000000FF, kNavy = 0x00800000,
                        kBlack = 0x00000000;
// Four different colours, so the colour at a probe tells which element was drawn there last.
const char* const kColours = "H_COLOR=6\nM_COLOR=2\nS_COLOR=13\nMK_COLOR=10\n";

class FaceTest : public ClockTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceTest, DrawsItsElementsWhereTheGeometrySays) {
    const FaceCase& c = GetParam();
    Boxes boxes(IDNO);  // no picture: the load fails and the face goes on white
    // The case's lines first: the first occurrence of a key wins.
    TForm1& f = Start(IniFor("none.bmp", std::string(c.ini) + kColours), c.time);
    f.FormPaint();
    const QImage& face = f.ComposedFace();
    ASSERT_EQ(face.size(), f.size());
    // The layout is computed from the same settings, size and time as the painted face, so the
    // probes move with the geometry instead of relying on fixed coordinates.
    const FaceLayout layout = ComputeFaceLayout(f.Settings, f.width(), f.height(), c.time);
    for (const Probe& p : c.probes) {
        const FacePoint at = p.where(layout);
        EXPECT_EQ(face.pixel(at.x, at.y), Rgb(p.colour)) << p.what << " at (" << at.x << ", " << at.y << ")";
    }
}

// At 3:00:40 the hands point right, up and to the lower left, so their ends do not cover each
// other. At 12:00:30 hour and minute hand both point up while the second hand points down, which
// leaves the minute hand on top half-way up the hour hand. Rows 20 and -1 are outside the colour
// table: the hour hand falls back to row 1, black, and the marks to row 16, white, so they vanish
// on the white ground.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceTest,
    ::testing::Values(
        FaceCase{"HandsMarksAndDisc", "", {3, 0, 40},
                 {{"hour hand end", HourEnd, kGreen},
                  {"minute hand end", MinuteEnd, kBlue},
                  {"second hand end", SecondEnd, kRed},
                  {"mark at 6", Mark6, kNavy},
                  {"disc over the hands", Centre, kRed},
                  {"white ground", Corner, kWhiteGround}}},
        FaceCase{"MinuteHandOverHourHand", "", {12, 0, 30},
                 {{"minute hand drawn after the hour hand", HourMiddle, kBlue}}},
        FaceCase{"NoMarksForSizeZero", "MK_SIZE=0\n", {3, 0, 40}, {{"no mark at 6", Mark6, kWhiteGround}}},
        FaceCase{"NoMarksForNegativeSize", "MK_SIZE=-3\n", {3, 0, 40}, {{"no mark at 9", Mark9, kWhiteGround}}},
        FaceCase{"NoSecondHandNorDiscForLengthZero", "S_LENGTH=0\n", {3, 0, 40},
                 {{"centre shows the minute hand", Centre, kBlue}}},
        FaceCase{"ColourOutsideTheTableUsesTheDefaultRow", "H_COLOR=20\nMK_COLOR=-1\n", {3, 0, 40},
                 {{"hour hand in row 1", HourEnd, kBlack}, {"mark in row 16", Mark6, kWhiteGround}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, PictureIsTheGroundOfTheFace) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("shaded-24bit.bmp"), "TRNS=0\n"));
    f.FormPaint();
    // Qt's own BMP reader supplies the reference, independent of the form's loader.
    const QImage picture = QImage(QString::fromStdString(Dial("shaded-24bit.bmp"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), f.ComposedFace().size());
    EXPECT_EQ(f.ComposedFace().pixel(1, 1), picture.pixel(1, 1));
}

TEST_F(ClockTest, OnePixelPictureTicks) {
    bmptest::TempDir dir;
    Boxes boxes;
    TForm1& f = Start(IniFor(OneColourPicture(dir, 1, 1), "TRNS=1\n"));
    f.Timer1Timer();
    EXPECT_EQ(f.ComposedFace().size(), QSize(1, 1));
}

// The window keeps the ground of the face between ticks: after changes of
// time, marks, colours and picture, each frame is still the face that one
// pass over a fresh image draws.
TEST_F(ClockTest, EveryFrameIsTheFaceOfOnePass) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "TRNS=1\n"), {10, 8, 30});
    // Paints the form, then composes the expected face from scratch with the form's current
    // settings, size, picture and time_. The steps below build on one another without a restart,
    // so a kept ground that misses a change, such as old marks left after MK_SIZE=0, shows up as a
    // difference.
    auto expectOnePassFace = [&](const char* after) {
        f.FormPaint();
        const FaceLayout layout = ComputeFaceLayout(f.Settings, f.width(), f.height(), time_);
        const QImage expected = ComposeFaceImage(layout, f.width(), f.height(), DibToQImage(f.BmpHandle));
        EXPECT_EQ(f.ComposedFace(), expected) << "after " << after;
    };
    expectOnePassFace("the first tick");
    time_ = {10, 8, 31};
    expectOnePassFace("a second");
    f.Settings.MK_SIZE = 5;
    expectOnePassFace("a new mark size");
    f.Settings.MK_COLOR = 3;
    f.Settings.MK_LENGTH = 40;
    expectOnePassFace("a new mark colour and place");
    f.Settings.MK_SIZE = 0;
    expectOnePassFace("marks turned off");
    f.FreeImage();
    expectOnePassFace("the picture released");
    f.Settings.FileName = Dial("shaded-24bit.bmp");
    ASSERT_EQ(f.LoadImage(), 0);
    expectOnePassFace("another picture");
}

// What reaches the screen after each tick, and how much of it a tick sends,
// are checked at scales 1, 1.5 and 2 in clock_scaled_test.cpp.

TEST(TickTiming, ArmsForJustAfterTheNextSecond) {
    for (int i = 0; i < 5; ++i) {
        const int ms = TForm1::MsecToNextSecond();
        // A zero interval would make the timer fire again at once; the upper bound allows a whole
        // second plus 5 ms.
        EXPECT_GT(ms, 0);
        EXPECT_LE(ms, 1005);
    }
}

TEST_F(ClockTest, AnExceptionInATickIsShownAndTheClockTicksOn) {
    Boxes boxes;
    bool fail = false;
    WriteIni(IniFor(Dial("DEFAULT.BMP")));
    // Build takes the clock function directly, so the test can make it throw. It throws only after
    // the window is exposed, which keeps the failure inside the tick called by hand.
    Build([&]() -> FaceTime {
        if (fail) throw std::runtime_error("clock broke");
        return time_;
    });
    form_->show();
    WaitUntilExposed(*form_);
    fail = true;
    form_->Timer1Timer();
    EXPECT_EQ(boxes.exceptions, QStringList{QStringLiteral("Velmorin|clock broke.")});
    EXPECT_TRUE(form_->Timer1->isActive()) << "the clock stopped after an exception";
    fail = false;
}

// ---------------------------------------------------------------------------
// Settings through the window.

TEST_F(ClockTest, FirstStartWithoutAFileWritesTheCompleteDefaults) {
    bmptest::TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The empty folder holds no DEFAULT.BMP, so the default picture fails to load and the No
    // answer keeps the clock running.
    std::filesystem::current_path(dir.Path(""));
    Boxes boxes(IDNO);
    Build([this] { return time_; });
    form_->show();
    form_->move(12, 34);
    Destroy();
    std::filesystem::current_path(previous);
    // The whole text is compared, so adding a default key, dropping one or changing their order
    // fails here. The position is the one set by move, not a default.
    EXPECT_EQ(ReadIni(),
              "[VELMORIN]\nFILENAME=DEFAULT.BMP\nTRNS=1\nP0X=0\nP0Y=0\nH_COLOR=1\nH_LENGTH=50\n"
              "M_COLOR=1\nM_LENGTH=70\nS_COLOR=13\nS_LENGTH=70\nMK_COLOR=16\nMK_LENGTH=70\nMK_SIZE=2\n"
              "FORM_LEFT=12\nFORM_TOP=34\nMOVE=1\nPLACE=2\n");
}

TEST_F(ClockTest, ValuesItDoesNotKnowAreWrittenBackUnchanged) {
    Boxes boxes(IDNO);
    Start("; kept\n[VELMORIN]\nFILENAME=gone.bmp\nPLACE=7\nMK_SIZE=150\nFORM_LEFT=0x20\nFORM_TOP=-5\n"
          "[OTHER]\nx=1\n");
    EXPECT_EQ(form_->Place, 7);
    // 0x20 is read as hexadecimal, 32, and a negative position is accepted.
    EXPECT_EQ(form_->pos(), QPoint(32, -5));
    Destroy();
    platform::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("VELMORIN", "FILENAME", ""), "gone.bmp");
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "PLACE", 0), 7);
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "MK_SIZE", 0), 150);
    EXPECT_EQ(ini.ReadString("OTHER", "x", ""), "1");
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file still begins with the comment.
    EXPECT_EQ(ReadIni().rfind("; kept\n", 0), 0u) << "the comment line was lost";
}

TEST_F(ClockTest, UnwritableFileIsReportedAndTheProgramStillEnds) {
    Boxes boxes;
    Start(IniFor(Dial("DEFAULT.BMP")));
    // A folder in the file's place cannot be replaced by a file, not even by root.
    std::filesystem::remove(IniPath());
    // The swap happens while the form is alive, so loading succeeds and only the write in Destroy
    // fails. That failure must end up as one reported exception, with the folder left in place.
    std::filesystem::create_directory(IniPath());
    Destroy();
    ASSERT_EQ(boxes.exceptions.size(), 1);
    EXPECT_EQ(boxes.exceptions[0], QString::fromStdString("Velmorin|" + IniPath() + " に書き込めません."));
    EXPECT_TRUE(std::filesystem::is_directory(IniPath()));
}

}  // namespace
}  // namespace clocktest
