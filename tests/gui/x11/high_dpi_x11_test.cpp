// The clock on a scaled desktop (high DPI: the Xft.dpi resource, or Qt's
// QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS), also zoomed (SCALE): on the
// X server it stands at its logical place times the scale, the picture's
// size times the zoom and the scale, cut to the picture spread over the
// device pixels, with no ground colour on the screen; velmorin.INI keeps
// logical places, and dragging and the About box work in device pixels.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

constexpr int kFormLeft = 101, kFormTop = 51;
constexpr int kOrdinaryDpi = 96;
constexpr std::uint32_t kMagenta = 0xFF00FF;

// Qt rounds a scaled size or place to the nearest pixel, halves up (qRound).
int Scaled(int logical, double scale) { return static_cast<int>(std::floor(logical * scale + 0.5)); }

// ---- The desktop's scale -----------------------------------------------------------

struct ScaleCase {
    const char* name;
    int xftDpi;
    const char* variable;  // a Qt variable set for the clock alone, or none
    const char* value;
    double scale;
    int zoom = 100;  // SCALE, on top of the screen's scale
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

constexpr ScaleCase kXftDpi192{"XftDpi192", 192, nullptr, nullptr, 2.0};
constexpr ScaleCase kXftDpi144{"XftDpi144", 144, nullptr, nullptr, 1.5};
constexpr ScaleCase kQtScaleFactor2{"QtScaleFactor2", kOrdinaryDpi, "QT_SCALE_FACTOR", "2", 2.0};
constexpr ScaleCase kQtScreenScaleFactors1_5{"QtScreenScaleFactors1_5", kOrdinaryDpi, "QT_SCREEN_SCALE_FACTORS",
                                             "1.5", 1.5};
constexpr ScaleCase kZoom150{"Zoom150", kOrdinaryDpi, nullptr, nullptr, 1.0, 150};
constexpr ScaleCase kZoom130AtXftDpi144{"Zoom130AtXftDpi144", 144, nullptr, nullptr, 1.5, 130};
constexpr ScaleCase kZoom70AtQtScaleFactor2{"Zoom70AtQtScaleFactor2", kOrdinaryDpi, "QT_SCALE_FACTOR", "2", 2.0, 70};

// A length of the picture at a zoom, in logical pixels, rounded to the nearest.
int Zoomed(int length, int zoom) { return (length * zoom + 50) / 100; }

// The Xft.dpi the X server's resources give new clients; nullopt when none.
std::optional<int> XftDpi() {
    FILE* query = popen("xrdb -query 2>/dev/null", "r");
    if (!query) return std::nullopt;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, query)) text += buffer;
    pclose(query);
    const std::string key = "Xft.dpi:";
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key, 0) == 0) return std::atoi(line.c_str() + key.size());
    return std::nullopt;
}

// The resource outlives xrdb because the window manager stays connected
// (Xvfb forgets its resources when its last client leaves).
::testing::AssertionResult SetXftDpi(int dpi) {
    const std::string command = "printf 'Xft.dpi: " + std::to_string(dpi) + "\\n' | xrdb -nocpp -merge";
    if (std::system(command.c_str()) != 0) return ::testing::AssertionFailure() << "xrdb could not set Xft.dpi";
    const std::optional<int> now = XftDpi();
    if (now != dpi)
        return ::testing::AssertionFailure() << "after xrdb -merge the server's Xft.dpi is "
                                             << (now ? std::to_string(*now) : "missing") << ", not " << dpi;
    return ::testing::AssertionSuccess();
}

// An environment variable as the clock started meanwhile inherits it; the
// test's own value comes back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The clock started with the case's scale, and no other scaling from the
// environment the tests run in.
std::unique_ptr<ClockProcess> StartScaled(XProbe& x, const ScaleCase& scale, const fs::path& picture,
                                          const std::string& ini) {
    std::vector<std::unique_ptr<ScopedVariable>> variables;
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI"})
        variables.push_back(std::make_unique<ScopedVariable>(
            name, scale.variable && std::string(scale.variable) == name ? scale.value : nullptr));
    return std::make_unique<ClockProcess>(x, picture, ini);
}

std::string IniFor(const fs::path& picture, int left = kFormLeft, int top = kFormTop, bool canMove = false,
                   int zoom = 100) {
    std::string ini = IniText({{"FILENAME", picture.filename().string()},
                               {"TRNS", "1"},
                               {"FORM_LEFT", std::to_string(left)},
                               {"FORM_TOP", std::to_string(top)},
                               {"PLACE", "0"},
                               {"MOVE", canMove ? "1" : "0"}});
    if (zoom != 100) ini += "SCALE=" + std::to_string(zoom) + "\n";
    return ini;
}

// Window managers give a window only the sizes its WM_NORMAL_HINTS allow:
// base size plus whole resize steps. The steps it asks for, to explain a
// window of another size.
std::string SizeSteps(XProbe& x, xcb_window_t window) {
    constexpr std::uint32_t kResizeSteps = 1u << 6, kBaseSize = 1u << 8;
    const std::vector<std::uint32_t> hints = x.Cardinals(window, "WM_NORMAL_HINTS");
    if (hints.size() < 17 || !(hints[0] & kResizeSteps)) return {};
    std::ostringstream out;
    out << " (its WM_NORMAL_HINTS allow only sizes in steps of " << static_cast<std::int32_t>(hints[9]) << " x "
        << static_cast<std::int32_t>(hints[10]);
    if (hints[0] & kBaseSize)
        out << " from a base of " << static_cast<std::int32_t>(hints[15]) << " x "
            << static_cast<std::int32_t>(hints[16]);
    out << ")";
    return out.str();
}

// ---- The picture spread over the device pixels ---------------------------------

// The picture pixel a device pixel shows: the one under the device pixel's centre.
int SourceOf(int device, int sourceLength, int deviceLength) {
    const long long s = (2LL * device + 1) * sourceLength / (2LL * deviceLength);
    return static_cast<int>(std::min<long long>(s, sourceLength - 1));
}

struct DeviceMask {
    int width = 0, height = 0;
    std::vector<bool> kept;
    bool At(int x, int y) const { return kept[static_cast<std::size_t>(y) * width + x]; }
};

DeviceMask SpreadOver(const PictureMask& mask, int width, int height) {
    DeviceMask out{width, height, std::vector<bool>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.kept[static_cast<std::size_t>(y) * width + x] =
                mask.At(SourceOf(x, mask.width, width), SourceOf(y, mask.height, height));
    return out;
}

// The shape as a grid of the window's pixels.
DeviceMask Rasterise(const std::vector<ScreenRect>& rects, int width, int height) {
    DeviceMask grid{width, height, std::vector<bool>(static_cast<std::size_t>(width) * height, false)};
    for (const ScreenRect& r : rects)
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x)
                grid.kept[static_cast<std::size_t>(y) * width + x] = true;
    return grid;
}

// Empty when the shape is the expected one pixel for pixel, else how many
// pixels differ and the first of them.
std::string CompareShape(const std::vector<ScreenRect>& rects, const DeviceMask& expected, const PictureMask& picture,
                         const char* kind) {
    const DeviceMask shape = Rasterise(rects, expected.width, expected.height);
    std::ostringstream out;
    long differ = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const bool kept = expected.At(x, y), shown = shape.At(x, y);
            if (kept == shown) continue;
            if (++differ <= 8)
                out << "\n  device pixel (" << x << ", " << y << "), showing picture pixel ("
                    << SourceOf(x, picture.width, expected.width) << ", "
                    << SourceOf(y, picture.height, expected.height) << "): the " << kind << " shape "
                    << (shown ? "keeps it, yet the picture has its ground there"
                              : "cuts it, yet the picture has its face there");
        }
    // Pieces of the shape outside the window are lost on the screen, and wrong all the same.
    for (const ScreenRect& r : rects)
        if (r.x < 0 || r.y < 0 || r.x + r.width > expected.width || r.y + r.height > expected.height) {
            ++differ;
            out << "\n  the rectangle " << ToString(r) << " reaches outside the " << expected.width << " x "
                << expected.height << " window";
            break;
        }
    if (differ == 0) return {};
    return std::to_string(differ) + " device pixels of the " + kind + " shape (" + std::to_string(rects.size()) +
           " rectangles) differ from the picture spread over " + std::to_string(expected.width) + " x " +
           std::to_string(expected.height) + ":" + out.str();
}

// ---- The pictures ------------------------------------------------------------------

struct PictureCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> make;
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// A dial of an odd size, whose scaled size at 1.5 is rounded (255 x 171 to
// 383 x 257), with details one pixel wide: single-pixel holes, a
// checkerboard edge and a stalk one pixel thick sticking out of the face.
fs::path MakeOddDial(const fs::path& folder) {
    constexpr std::uint8_t kGround = 0, kFace = 1, kRing = 2;
    IndexedPicture p{255, 171, {kMagenta, 0xE8E0C8, 0x305080}, {}};
    p.index.assign(static_cast<std::size_t>(p.width) * p.height, kGround);
    auto at = [&](int x, int y) -> std::uint8_t& { return p.index[static_cast<std::size_t>(y) * p.width + x]; };
    const double cx = 127, cy = 85, rx = 120, ry = 78;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2);
            if (d <= 1) at(x, y) = d > 0.93 ? kRing : kFace;
        }
    for (int y = 40; y < 60; ++y)  // a checkerboard of single pixels, face and ground
        for (int x = 60; x < 90; ++x)
            if ((x + y) % 2) at(x, y) = kGround;
    for (int i = 0; i < 6; ++i) at(150 + 3 * i, 120 - 2 * i) = kGround;  // single-pixel holes
    for (int y = 0; y < 12; ++y) at(127, y) = kRing;                     // a stalk above the face
    at(0, 0) = kGround;
    const fs::path file = folder / "odd.bmp";
    WriteBmp8(file, p);
    return file;
}

const PictureCase kDefaultDial{"DefaultDial", [](const fs::path&) { return DialsFolder() / "DEFAULT.BMP"; }};
const PictureCase kOddDial{"OddSizedDialWithSinglePixelDetails", MakeOddDial};

// ---- The fixtures ------------------------------------------------------------------

class ScaledDesktop : public ::testing::Test {
protected:
    XProbe x;
    TempFolder pictures;

    void TearDown() override { EXPECT_TRUE(SetXftDpi(kOrdinaryDpi)); }
};

class ScaledClockOnX11 : public ScaledDesktop,
                         public ::testing::WithParamInterface<std::tuple<ScaleCase, PictureCase>> {
protected:
    const ScaleCase& Scale() const { return std::get<0>(GetParam()); }
    fs::path picture;
    PictureMask mask;
    ScreenRect expected;  // where the X server should have the clock

    void SetUp() override {
        ASSERT_TRUE(SetXftDpi(Scale().xftDpi));
        picture = std::get<1>(GetParam()).make(pictures.Path());
        mask = ReadMaskOfBmp(picture);
        expected = {Scaled(kFormLeft, Scale().scale), Scaled(kFormTop, Scale().scale),
                    Scaled(Zoomed(mask.width, Scale().zoom), Scale().scale),
                    Scaled(Zoomed(mask.height, Scale().zoom), Scale().scale)};
    }

    // The clock, up and at its scaled size (asserted by the caller through HasFailure).
    std::unique_ptr<ClockProcess> StartClock() {
        auto clock = StartScaled(x, Scale(), picture, IniFor(picture, kFormLeft, kFormTop, false, Scale().zoom));
        const std::string up = clock->WaitForWindow();
        EXPECT_EQ(up, "");
        if (!up.empty()) return clock;
        WaitUntil([&] { return clock->Geometry() == expected; }, 5s);
        return clock;
    }

    std::string Where() const {
        std::ostringstream out;
        out << "at scale " << Scale().scale << " and zoom " << Scale().zoom << " % (" << Scale().name << ") with the "
            << mask.width << " x " << mask.height << " picture " << picture.filename().string();
        return out.str();
    }
};

}  // namespace

// ---- At every scale ----------------------------------------------------------------

TEST_P(ScaledClockOnX11, WindowOnTheServerIsThePicturesSizeAndTheIniPlaceTimesTheScale) {
    auto clock = StartClock();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(clock->Geometry(), expected)
        << Where() << ", FORM_LEFT=" << kFormLeft << ", FORM_TOP=" << kFormTop
        << ": the X server has the clock at " << ToString(clock->Geometry()) << SizeSteps(x, clock->Window());
    // No frame either: the window manager's outer window is the clock's.
    EXPECT_EQ(x.Geometry(x.TopLevelOf(clock->Window())).value_or(ScreenRect{}), expected) << Where();
}

TEST_P(ScaledClockOnX11, OutlineIsExactlyThePictureSpreadOverTheDevicePixels) {
    auto clock = StartClock();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(x.ShapeExtensionPresent());
    // Held to the size the window should have; a window of another size is
    // reported by the test of its size.
    const DeviceMask spread = SpreadOver(mask, expected.width, expected.height);
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        const char* what = kind == XCB_SHAPE_SK_BOUNDING ? "visible" : "clickable";
        const std::vector<ScreenRect> rects = x.ShapeRectangles(clock->Window(), kind);
        ASSERT_FALSE(rects.empty()) << Where() << ": the " << what << " shape is empty";
        const std::string differences = CompareShape(rects, spread, mask, what);
        EXPECT_TRUE(differences.empty()) << Where() << ": " << differences;
    }
}

TEST_P(ScaledClockOnX11, ScreenShowsTheFaceAndNoGroundColourInsideTheOutline) {
    auto clock = StartClock();
    ASSERT_FALSE(HasFailure());
    const ScreenRect area = clock->Geometry();
    ASSERT_FALSE(area.width == 0 || area.height == 0) << Where() << ": the clock has no size on the X server";
    const PictureColours colours = ReadColoursOfBmp(picture);
    const std::uint32_t ground = colours.At(0, 0);

    // Judged inside the outline the window really has: what a person sees.
    DeviceMask shape;
    long inside = 0, groundShown = 0, pictureShown = 0;
    ScreenPixels screen;
    auto look = [&] {
        shape = Rasterise(x.ShapeRectangles(clock->Window(), XCB_SHAPE_SK_BOUNDING), area.width, area.height);
        screen = x.Grab(area);
        inside = groundShown = pictureShown = 0;
        for (int y = 0; y < area.height; ++y)
            for (int px = 0; px < area.width; ++px) {
                if (!shape.At(px, y)) continue;
                ++inside;
                const std::uint32_t shown = screen.At(area.x + px, area.y + y);
                if (shown == ground) ++groundShown;
                const std::uint32_t source = colours.At(SourceOf(px, colours.width, expected.width),
                                                        SourceOf(y, colours.height, expected.height));
                if (shown == source) ++pictureShown;
            }
        // Painted: the face is on the screen (the hands and marks cover the rest).
        return inside > 0 && groundShown == 0 && pictureShown * 10 >= inside * 6;
    };
    WaitUntil(look, 10s);
    ASSERT_GT(inside, 0) << Where() << ": nothing of the clock is left to see";

    std::ostringstream first;
    int listed = 0;
    for (int y = 0; y < area.height && listed < 8; ++y)
        for (int px = 0; px < area.width && listed < 8; ++px)
            if (shape.At(px, y) && screen.At(area.x + px, area.y + y) == ground) {
                first << "\n  device pixel (" << px << ", " << y << ") of the window";
                ++listed;
            }
    const bool groundFree = groundShown == 0, faceShown = pictureShown * 10 >= inside * 6;
    const std::string shot =
        groundFree && faceShown
            ? ""
            : SaveScreenshot(std::string("high-dpi-") + Scale().name + "-" + std::get<1>(GetParam()).name);
    EXPECT_TRUE(groundFree) << Where() << ": " << groundShown << " of the " << inside
                            << " pixels inside the outline show the transparent ground colour " << std::hex
                            << ground << std::dec << " (" << shot << "):" << first.str();
    EXPECT_TRUE(faceShown) << Where() << ": only " << pictureShown << " of the " << inside
                           << " pixels inside the outline show the picture spread over the window (" << shot << ")";
}

TEST_P(ScaledClockOnX11, ClosedByTheWindowManagerWithoutAMoveTheIniKeepsTheLogicalPlace) {
    auto clock = StartClock();
    ASSERT_FALSE(HasFailure());
    x.RequestClose(clock->Window());
    ASSERT_TRUE(clock->WaitForExit(10s)) << "the window manager's close request did not end the clock";
    const std::string ini = clock->Ini();
    EXPECT_EQ(IniValue(ini, "FORM_LEFT").value_or("(missing)"), std::to_string(kFormLeft)) << Where() << ":\n" << ini;
    EXPECT_EQ(IniValue(ini, "FORM_TOP").value_or("(missing)"), std::to_string(kFormTop)) << Where() << ":\n" << ini;
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledClockOnX11,
    ::testing::Combine(::testing::Values(kXftDpi192, kXftDpi144, kQtScaleFactor2, kQtScreenScaleFactors1_5, kZoom150,
                                         kZoom130AtXftDpi144, kZoom70AtQtScaleFactor2),
                       ::testing::Values(kDefaultDial, kOddDial)),
    [](const ::testing::TestParamInfo<std::tuple<ScaleCase, PictureCase>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- At scale 2 --------------------------------------------------------------------

namespace {

// DEFAULT.BMP at FORM_LEFT, FORM_TOP with Xft.dpi 192: 400 x 400 device pixels at 202, 102.
class ClockAtScale2OnX11 : public ScaledDesktop {
protected:
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    const ScreenRect expected{2 * kFormLeft, 2 * kFormTop, 400, 400};
    // A point of the face, clear of the hands' middle: picture pixel (50, 100).
    const int onFaceX = expected.x + 100, onFaceY = expected.y + 200;

    void SetUp() override {
        ASSERT_TRUE(SetXftDpi(kXftDpi192.xftDpi));
        ASSERT_TRUE(ReadMaskOfBmp(dial).At(50, 100)) << "the test's point is not on the dial";
    }

    std::unique_ptr<ClockProcess> StartClock(bool canMove) {
        auto clock = StartScaled(x, kXftDpi192, dial, IniFor(dial, kFormLeft, kFormTop, canMove));
        const std::string up = clock->WaitForWindow();
        EXPECT_EQ(up, "");
        if (!up.empty()) return clock;
        WaitUntil([&] { return clock->Geometry() == expected; }, 5s);
        EXPECT_EQ(clock->Geometry(), expected) << "at scale 2 the clock is not 400 x 400 at 202, 102";
        return clock;
    }
};

}  // namespace

TEST_F(ClockAtScale2OnX11, DragByDevicePixelsMovesTheWindowAsFarAndTheIniByHalf) {
    auto clock = StartClock(true);
    ASSERT_FALSE(HasFailure());
    person::Drag(x, clock->Window(), onFaceX, onFaceY, onFaceX + 100, onFaceY + 60);
    const ScreenRect moved{expected.x + 100, expected.y + 60, 400, 400};
    EXPECT_TRUE(WaitUntil([&] { return clock->Geometry() == moved; }, 10s))
        << "a drag by 100, 60 device pixels left the clock at " << ToString(clock->Geometry()) << ", not at "
        << ToString(moved);

    x.RequestClose(clock->Window());
    ASSERT_TRUE(clock->WaitForExit(10s)) << "the window manager's close request did not end the clock";
    const std::string ini = clock->Ini();
    EXPECT_EQ(IniValue(ini, "FORM_LEFT").value_or("(missing)"), std::to_string(kFormLeft + 50))
        << "100 device pixels to the right are 50 logical ones:\n"
        << ini;
    EXPECT_EQ(IniValue(ini, "FORM_TOP").value_or("(missing)"), std::to_string(kFormTop + 30))
        << "60 device pixels down are 30 logical ones:\n"
        << ini;
}

TEST_F(ClockAtScale2OnX11, AboutBoxOpensCentredOnTheClockInDevicePixels) {
    auto clock = StartClock(false);
    ASSERT_FALSE(HasFailure());
    const xcb_window_t box = OpenAboutBoxAt(x, onFaceX, onFaceY);
    ASSERT_NE(box, 0u) << "the menu's About showed no box (" << SaveScreenshot("high-dpi-about-missing") << ")";

    // 257 x 66 logical pixels.
    std::optional<ScreenRect> area;
    EXPECT_TRUE(WaitUntil([&] { return (area = x.Geometry(box)) && area->width == 514 && area->height == 132; }))
        << "at scale 2 the box is " << ToString(area.value_or(ScreenRect{})) << ", not 514 x 132";
    ASSERT_TRUE(area);
    const std::vector<std::uint32_t> frame = x.Cardinals(box, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    ASSERT_EQ(frame.size(), 4u) << "the window manager announced no frame for the box";
    const ScreenRect outer{area->x - static_cast<int>(frame[0]), area->y - static_cast<int>(frame[2]),
                           area->width + static_cast<int>(frame[0] + frame[1]),
                           area->height + static_cast<int>(frame[2] + frame[3])};
    // The frame is in device pixels and the box is placed in logical ones,
    // halves truncated: the centres may be 2 device pixels apart.
    const double dx = (outer.x + outer.width / 2.0) - (expected.x + expected.width / 2.0);
    const double dy = (outer.y + outer.height / 2.0) - (expected.y + expected.height / 2.0);
    EXPECT_LE(std::abs(dx), 2.0) << "the About box's frame " << ToString(outer) << " is not centred on the clock "
                                 << ToString(expected) << " horizontally";
    EXPECT_LE(std::abs(dy), 2.0) << "the About box's frame " << ToString(outer) << " is not centred on the clock "
                                 << ToString(expected) << " vertically";

    person::Keys({"Return"});  // OK is the default button
    EXPECT_TRUE(WaitUntil([&] { return !x.Exists(box) || !x.IsViewable(box); })) << "Enter did not close the box";
    EXPECT_TRUE(clock->Running()) << "the clock ended with the box";
}
