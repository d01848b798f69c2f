// The clock window on a real X server with a window manager: where it
// stands, its size, no frame and no taskbar entry, its outline cut to the
// picture (also for pictures whose outline has more rectangles than one X
// request takes), and the face on the screen.
#include "desktop.h"

#include "bmpsuite.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlack = 0x000000, kWhite = 0xFFFFFF, kMagenta = 0xFF00FF;
// X takes at most this many rectangles in one shape request.
constexpr long kRectanglesPerRequest = 32765;

std::string IniFor(const fs::path& picture, int left, int top, bool transparency = true) {
    return IniText({{"FILENAME", picture.filename().string()},
                    {"TRNS", transparency ? "1" : "0"},
                    {"FORM_LEFT", std::to_string(left)},
                    {"FORM_TOP", std::to_string(top)},
                    {"PLACE", "0"}});
}

// The shape as a grid of the window's pixels.
std::vector<bool> Rasterise(const std::vector<ScreenRect>& rects, int width, int height) {
    std::vector<bool> grid(static_cast<std::size_t>(width) * height, false);
    for (const ScreenRect& r : rects)
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x)
                grid[static_cast<std::size_t>(y) * width + x] = true;
    return grid;
}

// Compares a shape with the picture's mask; empty when they agree, else what
// a person would notice at the first few pixels that differ.
std::string CompareShape(const std::vector<ScreenRect>& rects, const PictureMask& mask, const char* kind) {
    const std::vector<bool> shape = Rasterise(rects, mask.width, mask.height);
    std::ostringstream out;
    long differ = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const bool kept = mask.At(x, y), shown = shape[static_cast<std::size_t>(y) * mask.width + x];
            if (kept == shown) continue;
            if (++differ <= 5)
                out << "\n  at (" << x << ", " << y << ") the " << kind
                    << (shown ? " keeps the picture's ground, which should be cut away"
                              : " has a hole where the picture has its face");
        }
    if (differ == 0) return {};
    return std::to_string(differ) + " pixels of the " + kind + " shape differ from the picture (" +
           std::to_string(rects.size()) + " rectangles):" + out.str();
}

// Rectangles of a banded region of the mask: one per run of kept pixels in a row.
long RunsOf(const PictureMask& mask) {
    long runs = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.At(x, y) && (x == 0 || !mask.At(x - 1, y))) ++runs;
    return runs;
}

// Scattered dots on a magenta ground: tens of thousands of isolated runs,
// more than one shape request takes. (Far denser noise, a quarter of a
// million rectangles, takes the X server itself seconds to map and then
// overflows its stack in its own clip computation, whatever way the shape is sent.)
fs::path MakeNoisePicture(const fs::path& folder) {
    IndexedPicture p{1024, 1024, {kMagenta, 0x203060}, {}};
    p.index.resize(static_cast<std::size_t>(p.width) * p.height);
    std::mt19937 random(4);
    for (auto& v : p.index) v = random() % 20 == 0 ? 1 : 0;
    p.index[0] = 0;
    const fs::path file = folder / "noise.bmp";
    WriteBmp8(file, p);
    return file;
}

struct SamplePoint {
    int x, y;
    bool inside;
};

struct ShapeCase {
    const char* name;
    std::function<fs::path(const fs::path& folder)> picture;
    std::vector<SamplePoint> samples;  // points of the picture a person would check by eye
    long moreRectanglesThan = 0;       // the picture's outline needs more than this many
    bool transparency = true;          // TRNS
    bool rectangular = false;          // the whole window stays, ground and all
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class ClockWindowOnX11 : public ::testing::Test {
protected:
    XProbe x;
    TempFolder pictures;
};

class ClockOutlineOnX11 : public ClockWindowOnX11, public ::testing::WithParamInterface<ShapeCase> {};

}  // namespace

TEST_F(ClockWindowOnX11, StandsAtTheIniPlaceAtThePicturesSizeWithoutFrameOrTaskbarEntry) {
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    x.WatchTopLevels();
    ClockProcess clock(x, dial, IniFor(dial, 150, 120));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const ScreenRect expected{150, 120, 200, 200};
    WaitUntil([&] { return clock.Geometry() == expected; }, 10s);
    EXPECT_EQ(clock.Geometry(), expected) << "the clock stands at " << ToString(clock.Geometry())
                                          << " instead of the 200 x 200 picture's size at FORM_LEFT=150, FORM_TOP=120";

    const xcb_window_t top = x.TopLevelOf(clock.Window());
    const std::vector<std::pair<int, int>> shown = x.SizesShown(top);
    EXPECT_FALSE(shown.empty()) << "the test did not see the clock come onto the screen";
    for (const auto& [width, height] : shown)
        EXPECT_TRUE(width == 200 && height == 200)
            << "the clock showed up as a " << width << " x " << height << " window before taking the picture's size";
    EXPECT_EQ(x.Geometry(top).value_or(ScreenRect{}), clock.Geometry())
        << "the window manager put a frame or title bar around the clock: its outer window is "
        << ToString(x.Geometry(top).value_or(ScreenRect{}));
    WaitUntil([&] { return !x.Cardinals(clock.Window(), "_NET_FRAME_EXTENTS").empty(); }, 1s);
    const std::vector<std::uint32_t> extents = x.Cardinals(clock.Window(), "_NET_FRAME_EXTENTS");
    EXPECT_TRUE(extents.empty() || extents == (std::vector<std::uint32_t>{0, 0, 0, 0}))
        << "the window manager gives the clock a frame (_NET_FRAME_EXTENTS is not 0, 0, 0, 0)";

    const std::set<std::string> state = x.NetWmState(clock.Window());
    EXPECT_TRUE(state.count("_NET_WM_STATE_SKIP_TASKBAR")) << "the clock shows up in the taskbar";
    EXPECT_TRUE(state.count("_NET_WM_STATE_SKIP_PAGER")) << "the clock shows up in the pager";
    // A desktop clock is on every workspace.
    const std::vector<std::uint32_t> desktop = x.Cardinals(clock.Window(), "_NET_WM_DESKTOP");
    EXPECT_TRUE(state.count("_NET_WM_STATE_STICKY") || desktop == std::vector<std::uint32_t>{0xFFFFFFFF})
        << WindowManager() << " keeps the clock on one workspace only";
    EXPECT_EQ(x.Name(clock.Window()), "Velmorin");
}

TEST_P(ClockOutlineOnX11, ShapeShowsExactlyWhatThePictureKeeps) {
    const ShapeCase& c = GetParam();
    const fs::path picture = c.picture(pictures.Path());
    if (picture.string().starts_with(BmpSuiteFolder().string())) {
        VELMORIN_SKIP_WITHOUT_BMPSUITE();
    }
    if (!fs::exists(picture)) GTEST_SKIP() << picture << " is not there";
    const PictureMask mask = c.rectangular ? WholePicture(picture) : ReadMaskOfBmp(picture);
    for (const SamplePoint& p : c.samples)
        ASSERT_EQ(mask.At(p.x, p.y), p.inside)
            << "the test's own reading of " << picture << " at " << p.x << ", " << p.y;
    ASSERT_GT(RunsOf(mask), c.moreRectanglesThan) << "the test picture is not as complex as it should be";

    ClockProcess clock(x, picture, IniFor(picture, 0, 0, c.transparency));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ASSERT_TRUE(x.ShapeExtensionPresent());
    const ScreenRect size{0, 0, mask.width, mask.height};
    WaitUntil([&] { return clock.Geometry() == size; }, 10s);
    EXPECT_EQ(clock.Geometry(), size) << "the clock does not take the picture's size";

    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        const char* what = kind == XCB_SHAPE_SK_BOUNDING ? "visible" : "clickable";
        const std::vector<ScreenRect> rects = x.ShapeRectangles(clock.Window(), kind);
        ASSERT_FALSE(rects.empty()) << "the clock vanished: its " << what << " shape is empty";
        const std::vector<bool> grid = Rasterise(rects, mask.width, mask.height);
        for (const SamplePoint& p : c.samples)
            EXPECT_EQ(grid[static_cast<std::size_t>(p.y) * mask.width + p.x], p.inside)
                << "at (" << p.x << ", " << p.y << ") the clock is " << (p.inside ? "not " : "") << what
                << " although the picture has " << (p.inside ? "its face" : "its ground") << " there";
        EXPECT_EQ(CompareShape(rects, mask, what), "");
    }
    EXPECT_TRUE(clock.Running()) << "the clock ended";
}

INSTANTIATE_TEST_SUITE_P(
    Dials, ClockOutlineOnX11,
    ::testing::Values(
        ShapeCase{"DefaultDial",
                  [](const fs::path&) { return DialsFolder() / "DEFAULT.BMP"; },
                  {{100, 100, true},
                   {100, 10, true},
                   {10, 100, true},
                   {190, 100, true},
                   {100, 190, true},
                   {0, 0, false},
                   {199, 0, false},
                   {0, 199, false},
                   {199, 199, false},
                   {20, 20, false},
                   {180, 180, false}}},
        ShapeCase{
            "SquareFaceWithHoles",
            [](const fs::path&) { return DialsFolder() / "square-holes.bmp"; },
            {{96, 96, true}, {30, 96, true}, {48, 48, false}, {143, 143, false}, {5, 5, false}, {186, 100, false}}},
        ShapeCase{"TrueColourDial",
                  [](const fs::path&) { return DialsFolder() / "shaded-24bit.bmp"; },
                  {{110, 110, true}, {110, 5, true}, {0, 0, false}, {219, 219, false}}},
        ShapeCase{"NoiseOf1024By1024", MakeNoisePicture, {{0, 0, false}}, kRectanglesPerRequest},
        ShapeCase{"TopDownPicture",
                  [](const fs::path&) { return BmpSuiteFolder() / "g" / "pal8topdown.bmp"; },
                  {}},
        ShapeCase{"TransparencyOffKeepsTheGround",
                  [](const fs::path&) { return DialsFolder() / "DEFAULT.BMP"; },
                  {{0, 0, true}, {100, 100, true}},
                  0,
                  false,
                  true},
        ShapeCase{"FourBitPictureStaysRectangular",
                  [](const fs::path&) { return BmpSuiteFolder() / "g" / "pal4.bmp"; },
                  {{0, 0, true}},
                  0,
                  true,
                  true}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The cut-out is not the clock's: a press there belongs to whatever is below.
// Middle clicks, which the clock ignores, so that nothing opens or moves.
TEST_F(ClockWindowOnX11, PressOnTheCutOutReachesTheWindowBelowAndOnTheDialDoesNot) {
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    const PictureMask mask = ReadMaskOfBmp(dial);
    ASSERT_FALSE(mask.At(2, 2)) << "the test needs a dial whose corner is cut out";
    ASSERT_TRUE(mask.At(100, 100));
    const xcb_window_t below = x.CreateOrdinaryWindow({100, 80, 300, 300}, 0x336699, "below the clock");
    x.WatchPresses(below);
    ASSERT_TRUE(WaitUntil([&] { return x.IsViewable(below); }, 10s));
    // On top, so that the window below stays below on every window manager.
    ClockProcess clock(x, dial,
                       IniText({{"FORM_LEFT", "150"}, {"FORM_TOP", "120"}, {"PLACE", "1"}, {"MOVE", "0"}}));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const ScreenRect expected{150, 120, 200, 200};
    ASSERT_TRUE(WaitUntil([&] { return clock.Geometry() == expected; }, 10s)) << ToString(clock.Geometry());
    ASSERT_TRUE(WaitUntil([&] { return x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_INPUT).size() > 1; }, 10s));

    person::Click(expected.x + 2, expected.y + 2, 2);
    EXPECT_TRUE(WaitUntil([&] { return x.PressesOn(below) == 1; }, 10s))
        << "a press on the clock's cut-out corner did not reach the window below it on " << WindowManager();
    // The server takes presses in order: once the second corner press has
    // arrived, the one on the dial has gone wherever it went.
    person::Click(expected.x + 100, expected.y + 100, 2);
    person::Click(expected.x + 2, expected.y + 2, 2);
    WaitUntil([&] { return x.PressesOn(below) >= 2; }, 10s);
    EXPECT_EQ(x.PressesOn(below), 2) << "a press on the dial went through the clock to the window below";
    x.DestroyWindow(below);
}

TEST_F(ClockWindowOnX11, SingleColourPictureLeavesNothingToSeeOrClick) {
    const fs::path picture = pictures.Path() / "plain.bmp";
    WriteBmp24Plain(picture, 120, 90, 0x3060C0);
    ClockProcess clock(x, picture, IniFor(picture, 200, 150));
    ASSERT_EQ(clock.WaitForWindow(), "");
    // A tiling manager maps it elsewhere first; the clock then asks for its place again.
    WaitUntil([&] { return clock.Geometry() == ScreenRect{200, 150, 120, 90}; }, 10s);
    EXPECT_EQ(clock.Geometry(), (ScreenRect{200, 150, 120, 90}));
    EXPECT_EQ(x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_BOUNDING).size(), 0u)
        << "a picture of one colour is all ground, yet part of the clock stays on the screen";
    EXPECT_EQ(x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_INPUT).size(), 0u)
        << "a picture of one colour is all ground, yet the clock still takes clicks";

    const ScreenPixels screen = x.Grab({200, 150, 120, 90});
    EXPECT_EQ(std::count(screen.rgb.begin(), screen.rgb.end(), 0x3060C0u), 0)
        << "the picture's colour shows on the screen (" << SaveScreenshot("single-colour") << ")";

    person::Click(260, 195, 3);
    ASSERT_TRUE(CaughtUp(x, clock.Window()));
    person::Keys({"Escape"});  // whatever the desktop opened instead
    EXPECT_TRUE(clock.MenusShown().empty()) << "a right click where the invisible clock stands opened its menu";
    EXPECT_TRUE(clock.Running()) << "the clock ended";
}

// The stored place is applied at the first showing too; that must not cost
// the outline or the taskbar state (the default place is the bottom).
TEST_F(ClockWindowOnX11, OutlineAndTaskbarStateHoldInEveryPlace) {
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    const PictureMask mask = ReadMaskOfBmp(dial);
    for (const char* place : {"0", "1", "2", "7"}) {
        SCOPED_TRACE(std::string("PLACE=") + place);
        ClockProcess clock(x, dial, IniText({{"FORM_LEFT", "150"}, {"FORM_TOP", "120"}, {"PLACE", place}}));
        ASSERT_EQ(clock.WaitForWindow(), "");
        WaitUntil([&] { return x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_BOUNDING).size() > 1; });
        const auto rects = x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_BOUNDING);
        ASSERT_GT(rects.size(), 1u) << "the clock shows its whole square picture, ground and all ("
                                    << SaveScreenshot(std::string("place-") + place) << ")";
        EXPECT_EQ(CompareShape(rects, mask, "visible"), "");
        // The window manager writes the state it keeps once it manages the window.
        WaitUntil([&] { return x.NetWmState(clock.Window()).count("_NET_WM_STATE_SKIP_TASKBAR") > 0; });
        EXPECT_TRUE(x.NetWmState(clock.Window()).count("_NET_WM_STATE_SKIP_TASKBAR"))
            << "the clock shows up in the taskbar";
    }
}

// Half the pixels of a 1024 x 1024 picture at random: about a quarter of a
// million rectangles, which would bring the X server down when the shaped
// window is mapped. The clock must stay rectangular and the desktop alive.
TEST_F(ClockWindowOnX11, OutlineTooDetailedForTheServerLeavesTheWindowRectangular) {
    IndexedPicture p{1024, 1024, {kMagenta, 0x203060}, {}};
    p.index.resize(static_cast<std::size_t>(p.width) * p.height);
    std::mt19937 random(9);
    for (auto& v : p.index) v = random() % 2;
    p.index[0] = 0;
    const fs::path picture = pictures.Path() / "dense-noise.bmp";
    WriteBmp8(picture, p);
    ClockProcess clock(x, picture, IniFor(picture, 10, 10));
    ASSERT_EQ(clock.WaitForWindow(), "");
    WaitUntil([&] { return clock.Geometry().width == 1024; });
    const std::vector<ScreenRect> rects = x.ShapeRectangles(clock.Window(), XCB_SHAPE_SK_BOUNDING);
    ASSERT_EQ(rects.size(), 1u) << "the clock was cut to an outline the X server cannot take";
    EXPECT_EQ(rects[0], (ScreenRect{0, 0, 1024, 1024}));
    EXPECT_TRUE(x.ShapeExtensionPresent()) << "the X server no longer answers";
    EXPECT_TRUE(clock.Running()) << "the clock ended";
}

TEST_F(ClockWindowOnX11, ScreenShowsTheFaceWithItsHandsAndMarks) {
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    ClockProcess clock(x, dial, IniFor(dial, 300, 200));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const ScreenRect area{300, 200, 200, 200};
    auto count = [&](const ScreenPixels& s, std::uint32_t rgb, double withinRadius) {
        int n = 0;
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x0 = area.x; x0 < area.x + area.width; ++x0) {
                const double dx = x0 - area.x - 99.5, dy = y - area.y - 99.5;
                if (dx * dx + dy * dy <= withinRadius * withinRadius && s.At(x0, y) == rgb) ++n;
            }
        return n;
    };
    ScreenPixels screen;
    WaitUntil([&] {
        screen = x.Grab(area);
        return count(screen, kRed, 99) > 20;
    });
    // Inside the marks' ring the dial is ivory: black there is the hour and minute hands.
    EXPECT_GT(count(screen, kRed, 99), 20) << "the screen shows no red second hand (" << SaveScreenshot("face") << ")";
    EXPECT_GT(count(screen, kBlack, 55), 60)
        << "the screen shows no black hour and minute hands (" << SaveScreenshot("face") << ")";
    EXPECT_GE(count(screen, kWhite, 99), 12 * 5)
        << "the screen shows no white hour marks (" << SaveScreenshot("face") << ")";
    EXPECT_GT(count(screen, 0xFAF6E8, 99), 10000)
        << "the screen does not show the ivory dial (" << SaveScreenshot("face") << ")";
    EXPECT_EQ(count(screen, kMagenta, 1000), 0)
        << "the magenta ground around the dial shows on the screen (" << SaveScreenshot("face") << ")";
}
