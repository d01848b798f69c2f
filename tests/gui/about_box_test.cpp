// The About box, opened from the clock window as the menu opens it: its title
// from this test program's own version block (VELMORIN_EXPECTED_VERSION is
// empty in the build without one), its place over the clock, its layout, the
// ways it closes, and the application icon.
#include "Unit1.h"
#include "Unit3.h"
#include "Verinfo.h"
#include "little_endian.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// Opens the About box through the clock's menu handler and compares what it shows with fixed
// expectations, then checks the program's version block and the icon's pixels. OpenAbout drives
// the dialog tests: it queues a probe and calls the handler, and the probe copies the open box's
// state into a Seen before closing it, so the tests judge plain values afterwards. The fixture's
// TearDown adds the check that the box was freed. The layout tests build a TForm3 directly and do
// not show it. The icon tests hold the embedded picture, the kept files and the generator's fresh
// output against one another.
const QString kExpectedTitle = QStringLiteral("Velmorin   ") + QStringLiteral(VELMORIN_EXPECTED_VERSION);

// What the box showed while it was open.
struct Seen {
    QString title;
    QRect frame;
    QSize clientSize;
    bool modal = false;
    QWidget* owner = nullptr;
    // Starts true and is cleared when the box is still visible after the close action, so it
    // reports on that action and not on the fallback press of OK.
    bool closedByItself = true;
};

using CloseAction = std::function<void(TForm3&)>;

void PressOk(TForm3& box) { box.BitBtn1->click(); }

// Runs the menu's handler; while the box is open, records it and closes it.
Seen OpenAbout(TForm1& clock, const CloseAction& close = PressOk) {
    Seen seen;
    // The timer is queued before the handler runs because the handler holds this thread until the
    // box closes; the probe then fires from the event loop running inside it. The lambda refers to
    // locals of this function, so it has to run before the handler returns.
    QTimer::singleShot(0, &clock, [&] {
        TForm3* box = Form3;
        // With no box open, seen keeps its defaults, and the empty title fails the comparison in
        // the title tests.
        if (box == nullptr) return;
        seen.title = box->lblTitle->text();
        seen.frame = box->frameGeometry();
        seen.clientSize = box->size();
        // Both conditions count: the flag says how the box was set up, the active modal widget
        // says that it really blocks the other windows now.
        seen.modal = box->isModal() && QApplication::activeModalWidget() == box;
        seen.owner = box->parentWidget();
        close(*box);
        if (box->isVisible()) {
            seen.closedByItself = false;
            box->BitBtn1->click();  // so that the test cannot hang
        }
    });
    clock.mnuAboutClick();
    return seen;
}

// A clock window that is never shown: the box needs only its place and size.
// Its settings file is the test's own, so tests can run side by side.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settingsFolder_.isValid());
        clock_ = std::make_unique<TForm1>(nullptr, TForm1::TimeSource{},
                                          settingsFolder_.filePath(QStringLiteral("velmorin.INI")).toStdString());
        clock_->setGeometry(300, 200, 255, 227);
    }
    // Runs after each test of this fixture and of those derived from it. The checks come before
    // the clock is destroyed, since a parent deletes its children and would hide a box that had
    // been left behind.
    void TearDown() override {
        EXPECT_EQ(Form3, nullptr) << "Form3 still refers to a freed box";
        EXPECT_TRUE(clock_->findChildren<TForm3*>().isEmpty()) << "the box was not freed";
        clock_.reset();
    }
    QTemporaryDir settingsFolder_;  // before the clock, so it outlives it
    std::unique_ptr<TForm1> clock_;
};

// The bare caption ends in two spaces, as the layout test below shows, and the expected title has
// three before the version: the third is the separator put in when the box is shown.
TEST_F(AboutBoxTest, TitleIsTheCaptionASpaceAndTheFileVersion) {
    const Seen seen = OpenAbout(*clock_);
    EXPECT_EQ(seen.title, kExpectedTitle);
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.owner, clock_.get());
}

// A box that kept its title between openings and added the version again would differ the second
// time.
TEST_F(AboutBoxTest, OpeningTwiceShowsTheSameTitle) {
    const Seen first = OpenAbout(*clock_);
    const Seen second = OpenAbout(*clock_);
    EXPECT_EQ(first.title, kExpectedTitle);
    EXPECT_EQ(second.title, kExpectedTitle);
}

struct CloseCase {
    const char* name;
    CloseAction close;
    // False for an action that must leave the box open; OpenAbout then closes it with the OK
    // button, so the freeing check in TearDown still applies.
    bool closes;
};

// The keys are sent to the form and not to the button, so the Enter cases depend on the form
// passing them on. Qt tells the main Return key from the keypad's Enter, hence a row for both.
const CloseCase kCloseCases[] = {
    {"OkButton", PressOk, true},
    {"EnterKey", [](TForm3& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
    {"KeypadEnter", [](TForm3& box) { QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier); }, true},
    {"CloseBox", [](TForm3& box) { box.close(); }, true},
    {"EscapeDoesNot", [](TForm3& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
};

class AboutBoxCloseTest : public AboutBoxTest, public ::testing::WithParamInterface<CloseCase> {};

// The second half of the name is checked in TearDown, which looks for a leftover Form3 and for
// child boxes of the clock.
TEST_P(AboutBoxCloseTest, ClosesAndIsFreed) {
    const Seen seen = OpenAbout(*clock_, GetParam().close);
    EXPECT_EQ(seen.closedByItself, GetParam().closes);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box's outer top-left for a clock at a place, of a size that differs
// from the box's outer size (frame included) by the given amounts.
struct PlaceCase {
    const char* name;
    QPoint clock;
    QSize difference;  // clock minus box
    // Half of difference on both axes, with the fraction dropped toward zero.
    QPoint offset;     // box minus clock
};

// A difference of 143 gives 71.5 and so 71, while -163 gives -81.5 and so -81. The last two rows
// show that the box is not pushed back onto the screen: with the clock at (-40, -30) it goes to
// (-121, -37).
const PlaceCase kPlaces[] = {
    {"LargerClockEvenDifferences", {300, 200}, {98, 100}, {49, 50}},
    {"LargerClockOddDifferencesTruncate", {300, 200}, {143, 235}, {71, 117}},
    {"SmallClockNegativeOffsets", {300, 200}, {-158, -16}, {-79, -8}},
    // 81 and 7 pixels to the left and up, not 82 and 8.
    {"SmallClockOddNegativeDifferencesTruncate", {300, 200}, {-163, -15}, {-81, -7}},
    {"ClockAtTheScreenCorner", {0, 0}, {-163, -15}, {-81, -7}},
    {"ClockPartlyOffTheScreen", {-40, -30}, {-163, -15}, {-81, -7}},
};

class AboutBoxPlaceTest : public AboutBoxTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(AboutBoxPlaceTest, IsCentredOnTheClock) {
    // The first opening serves to measure the box, because the size of its frame depends on the
    // platform. The clock is then sized from that measure, and the second opening is the one
    // judged.
    const Seen sizing = OpenAbout(*clock_);
    const QSize box = sizing.frame.size();
    // The outer size can't be less than the client size of 257 x 66; a smaller one would mean that
    // no real box was measured.
    ASSERT_GE(box.width(), 257);
    ASSERT_GE(box.height(), 66);
    clock_->setGeometry(QRect(GetParam().clock, box + GetParam().difference));
    const Seen seen = OpenAbout(*clock_);
    EXPECT_EQ(seen.frame.size(), box);
    EXPECT_EQ(seen.frame.topLeft(), GetParam().clock + GetParam().offset);
    EXPECT_EQ(seen.clientSize, QSize(257, 66));
}

INSTANTIATE_TEST_SUITE_P(Places, AboutBoxPlaceTest, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the arithmetic without a window. Rounding down instead of toward zero would turn -163
// into -82 and -1 into -1, where -81 and 0 are expected.
TEST(CentredPosition, HalvesTruncateTowardZero) {
    const struct {
        int ownerWidth, boxWidth, offset;
    } cases[] = {
        {94, 257, -81},  // -163
        {420, 257, 81},  // 163
        {256, 257, 0},   // -1
        {258, 257, 0},   // 1
        {257, 257, 0},   {95, 257, -81}, {0, 257, -128},
    };
    for (const auto& c : cases) {
        // One number serves as both width and height, so a row tests both axes. The origin differs
        // between them, 1000 and 2000, so swapped axes would show.
        const QPoint p = CentredPosition(QRect(1000, 2000, c.ownerWidth, c.ownerWidth), QSize(c.boxWidth, c.boxWidth));
        EXPECT_EQ(p, QPoint(1000 + c.offset, 2000 + c.offset)) << c.ownerWidth << " - " << c.boxWidth;
    }
}

// The layout as designed, in pixels.
struct LayoutCase {
    const char* name;
    QRect geometry;
};

// The names are Qt object names, which findChild looks up; they have to stay in step with the
// names the form gives its controls.
const LayoutCase kLayout[] = {
    {"Image1", {4, 4, 37, 33}},
    {"BitBtn1", {92, 40, 89, 25}},
    {"lblTitle", {48, 8, 205, 25}},
};

TEST(AboutBoxLayout, ControlsSitWhereTheLayoutPutsThem) {
    TForm3 box(nullptr);
    EXPECT_EQ(box.size(), QSize(257, 66));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), QSize(257, 66));
    EXPECT_EQ(box.maximumSize(), QSize(257, 66));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Velmorin"));
    EXPECT_FALSE(box.windowIcon().isNull());
    for (const LayoutCase& c : kLayout) {
        const auto* widget = box.findChild<QWidget*>(QString::fromLatin1(c.name));
        // Stops the test here, since the next line dereferences the pointer.
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
    }
    // Ties the names to the form's own members, so that the geometry above can't have come from
    // another widget of the same name.
    EXPECT_EQ(box.findChild<QWidget*>("Image1"), box.Image1);
    EXPECT_EQ(box.findChild<QWidget*>("BitBtn1"), box.BitBtn1);
    EXPECT_EQ(box.findChild<QWidget*>("lblTitle"), box.lblTitle);
}

TEST(AboutBoxLayout, ControlsLookAsDesigned) {
    TForm3 box(nullptr);
    EXPECT_TRUE(box.Image1->hasScaledContents());
    // The picture is 32 x 32 but its label is 37 x 33, so the scaling checked above stretches it a
    // little.
    EXPECT_EQ(box.Image1->pixmap().size(), QSize(32, 32));

    EXPECT_EQ(box.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.BitBtn1->isDefault());
    EXPECT_FALSE(box.BitBtn1->icon().isNull());

    QLabel& title = *box.lblTitle;
    EXPECT_EQ(title.text(), QStringLiteral("Velmorin  "));  // before FormShow
    EXPECT_EQ(title.alignment(), Qt::AlignCenter);
    EXPECT_EQ(title.frameShape(), QFrame::Panel);
    EXPECT_EQ(title.frameShadow(), QFrame::Sunken);
    // QFont reports the family that was asked for, not the one found, so this holds on a machine
    // without that font.
    EXPECT_EQ(title.font().family(), QStringLiteral("Times New Roman"));
    // Qt gives -1 here for a font set in points, so the check also shows that the size was set in
    // pixels.
    EXPECT_EQ(title.font().pixelSize(), 21);
    EXPECT_TRUE(title.font().bold());
    EXPECT_TRUE(title.font().italic());
    EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(box.font().pixelSize(), 12);
}

TEST(AboutBoxVersion, TheProgramCarriesTheProjectVersionAsFileVersion) {
    VerInfo info;
    // Reads the built program from disk, not this test's own binary. The file version follows the
    // project's version, while the product version is expected to stay at a fixed text.
    info.ReadFrom(VELMORIN_EXECUTABLE);
    EXPECT_FALSE(info.Failed);
    EXPECT_EQ(info.FileVersion, VELMORIN_PROJECT_VERSION);
    EXPECT_EQ(info.ProductName, "VELMORIN");
    EXPECT_EQ(info.ProductVersion, "1.0.0.0");
}

// ---------------------------------------------------------------------------
// The application icon

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kCyan = 0xFF00FFFF;

QImage IconImage() {
    (void)ApplicationIcon();  // registers the resources
    // One common format lets pixels be compared as plain numbers and whole images with ==, which
    // treats images of different formats as unequal.
    return QImage(QStringLiteral(":/velmorin/velmorin-32.png")).convertToFormat(QImage::Format_ARGB32);
}

int CountIn(const QImage& image, const QRect& area, QRgb colour) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence <=. The area {12, 3,
    // 7, 5} covers columns 12 to 18 and rows 3 to 7.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == colour;
    }
    return n;
}

TEST(ApplicationIcon, CornersAreTransparentAndTheFaceIsOpaque) {
    const QImage icon = IconImage();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31), QPoint(2, 2)}) {
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
    }
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int alpha = qAlpha(icon.pixel(x, y));
            EXPECT_TRUE(alpha == 0 || alpha == 255) << "a mask has no half-tones";
            // The centre of 32 pixels lies between 15 and 16. Pixel (2, 15) is about 13.5 away and
            // must be opaque; (1, 15) is about 14.5 away and may be either, so the exact rim is
            // left open.
            if (std::hypot(x - 15.5, y - 15.5) < 14) {
                EXPECT_EQ(alpha, 255) << x << "," << y;
            }
        }
    }
}

struct IconPartCase {
    const char* name;
    QRect area;
    QRgb colour;
};

const IconPartCase kIconParts[] = {
    {"Numeral12IsBlue", {12, 3, 7, 5}, kBlue},
    {"Numeral3IsBlue", {25, 14, 3, 5}, kBlue},
    {"Numeral6IsBlue", {14, 24, 3, 5}, kBlue},
    {"Numeral9IsBlue", {4, 14, 3, 5}, kBlue},
    {"CentreIsBlack", {15, 15, 2, 2}, kBlack},
    {"RedHandInTheUpperRight", {17, 8, 8, 7}, kRed},
    {"CyanHandBelowTheCentre", {14, 17, 9, 7}, kCyan},
};

class IconPartTest : public ::testing::TestWithParam<IconPartCase> {};

TEST_P(IconPartTest, IsPresent) {
    // One pixel of the exact colour is enough; the shape of the part is not checked.
    EXPECT_GT(CountIn(IconImage(), GetParam().area, GetParam().colour), 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, IconPartTest, ::testing::ValuesIn(kIconParts),
                         [](const auto& info) { return std::string(info.param.name); });

// The areas are the left, lower and upper halves. Together they confine red to the upper right
// quarter and cyan to the lower half. A missing hand would pass here, and it is IconPartTest that
// requires both to be present.
TEST(ApplicationIcon, HandsStayOnTheirSides) {
    const QImage icon = IconImage();
    EXPECT_EQ(CountIn(icon, {0, 0, 16, 32}, kRed), 0) << "red hand points right";
    EXPECT_EQ(CountIn(icon, {0, 16, 32, 16}, kRed), 0) << "red hand points up";
    EXPECT_EQ(CountIn(icon, {0, 0, 32, 16}, kCyan), 0) << "cyan hand goes down";
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that can't be opened reads as empty, which DecodeIcon then turns down as too short.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Decodes the one 4-bit image of the icon file by hand, mask included.
std::optional<QImage> DecodeIcon(const QByteArray& ico) {
    using platform::le::Load16;
    using platform::le::Load32;
    const auto* b = reinterpret_cast<const std::uint8_t*>(ico.constData());
    // 22 bytes are the 6-byte file header and one 16-byte directory entry. The two words must say
    // that this is an icon and that it holds one image.
    if (ico.size() < 22 || Load16(b + 2) != 1 || Load16(b + 4) != 1) return std::nullopt;
    const unsigned width = b[6], height = b[7], colours = b[8];
    const int at = static_cast<int>(Load32(b + 18));
    if (width != 32 || height != 32 || colours != 16 || ico.size() < at + 40) return std::nullopt;
    // The bitmap header gives a height of 64 for 32 rows because it counts the mask's rows as well
    // as the colour rows.
    if (Load32(b + at + 4) != 32 || Load32(b + at + 8) != 64 || Load16(b + at + 14) != 4) return std::nullopt;
    // The palette has 16 entries of 4 bytes and a colour row takes 16 bytes. For an image at
    // offset 22 the palette starts at 62, the pixels at 126 and the mask at 638, and the file
    // needs at least 766 bytes.
    const int palette = at + 40, pixels = palette + 64, mask = pixels + 16 * 32;
    if (ico.size() < mask + 4 * 32) return std::nullopt;
    QImage image(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        const int row = 31 - y;  // bottom-up
        for (int x = 0; x < 32; ++x) {
            // One mask bit a pixel, the leftmost in the highest bit: x = 10 is in byte 1, shifted
            // right by 5. A set bit means transparent.
            const bool clear = (b[mask + row * 4 + x / 8] >> (7 - x % 8)) & 1;
            const unsigned byte = b[pixels + row * 16 + x / 2];
            // Two pixels share a byte, the left one in the high half: x = 10 and x = 11 both come
            // from byte 5 of the row.
            const unsigned index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
            const int p = palette + static_cast<int>(index) * 4;
            // Palette entries are stored blue, green, red. A masked pixel becomes 0, with no
            // colour left under it, and the picture it is compared with has to have the same
            // there.
            image.setPixel(x, y, clear ? 0u : qRgb(b[p + 2], b[p + 1], b[p]));
        }
    }
    return image;
}

TEST(ApplicationIcon, IconFileIs16ColoursWithAMaskAndMatchesThePicture) {
    const auto decoded = DecodeIcon(ReadAll(QStringLiteral(VELMORIN_ICON_DIR "/velmorin.ico")));
    ASSERT_TRUE(decoded) << "not a 32 x 32 icon of 16 colours with a mask";
    EXPECT_EQ(*decoded, IconImage());
}

TEST(ApplicationIcon, LargerSizesAreWholeNumberEnlargements) {
    const QImage small = IconImage();
    for (int size : {64, 128}) {
        const QImage large = QImage(QStringLiteral(VELMORIN_ICON_DIR "/velmorin-%1.png").arg(size))
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(large.size(), QSize(size, size));
        // The fast transformation copies pixels without blending, so one small pixel becomes a
        // block of 2 x 2 at 64 and of 4 x 4 at 128.
        EXPECT_EQ(large, small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)) << size;
    }
}

TEST(ApplicationIcon, GeneratorRemakesTheKeptFiles) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess tool;
    tool.start(QStringLiteral(VELMORIN_MAKE_ICON), {out.path()});
    // False if the tool could not be started as well as when it runs past 30 seconds.
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(ReadAll(out.filePath(QStringLiteral("velmorin.ico"))),
              ReadAll(QStringLiteral(VELMORIN_ICON_DIR "/velmorin.ico")));
    for (const char* png : {"velmorin-32.png", "velmorin-64.png", "velmorin-128.png"}) {
        // The PNGs are compared as decoded pixels, so a different compression of the same picture
        // passes; the icon file above must match byte for byte.
        EXPECT_EQ(QImage(out.filePath(QString::fromLatin1(png))),
                  QImage(QStringLiteral(VELMORIN_ICON_DIR "/") + QString::fromLatin1(png)))
            << png;
    }
}

}  // namespace
