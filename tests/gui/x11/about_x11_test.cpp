// The About box on a real desktop: chosen from the clock's menu, it comes up
// centred on the clock with the program's icon and its blue title, and OK
// closes it while the clock goes on.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

constexpr int kClockLeft = 300, kClockTop = 200;  // DEFAULT.BMP is 200 x 200

int Count(const ScreenPixels& s, const ScreenRect& r, bool (*match)(std::uint32_t)) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (match(s.At(x, y))) ++n;
    return n;
}

bool PureBlue(std::uint32_t rgb) { return rgb == 0x0000FF; }
bool Bluish(std::uint32_t rgb) { return (rgb & 0xFF) > 0xA0 && ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60; }
bool Reddish(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) > 0xA0 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; }
bool Cyanish(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) < 0x60 && ((rgb >> 8) & 0xFF) > 0xA0 && (rgb & 0xFF) > 0xA0; }

TEST(AboutBoxOnX11, OpensCentredOnTheClockWithIconAndTitleAndClosesWithOk) {
    XProbe x;
    const fs::path dial = DialsFolder() / "DEFAULT.BMP";
    ClockProcess clock(x, dial,
                       IniText({{"FORM_LEFT", std::to_string(kClockLeft)},
                                {"FORM_TOP", std::to_string(kClockTop)},
                                {"PLACE", "0"}}));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const xcb_window_t box = OpenAboutBoxAt(x, kClockLeft + 100, kClockTop + 60);
    ASSERT_NE(box, 0u) << "the menu's About showed no box (" << SaveScreenshot("about-missing") << ")";
    EXPECT_EQ(x.Name(box), "Velmorin") << "the box's caption";

    std::optional<ScreenRect> area;
    ASSERT_TRUE(WaitUntil([&] { return (area = x.Geometry(box)) && area->width == 257 && area->height == 66; }))
        << "the box is not 257 x 66 (" << SaveScreenshot("about-size") << ")";
    // Centred by its outer size, the window manager's frame included: the
    // halves are truncated, so the centres may differ by one pixel.
    const std::vector<std::uint32_t> frame = x.Cardinals(box, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    ASSERT_EQ(frame.size(), 4u) << "the window manager announced no frame for the box";
    const ScreenRect outer{area->x - static_cast<int>(frame[0]), area->y - static_cast<int>(frame[2]),
                           area->width + static_cast<int>(frame[0] + frame[1]),
                           area->height + static_cast<int>(frame[2] + frame[3])};
    const int dx = (outer.x + outer.width / 2) - (kClockLeft + 100);
    const int dy = (outer.y + outer.height / 2) - (kClockTop + 100);
    EXPECT_LE(std::abs(dx), 1) << "the About box's frame " << ToString(outer) << " is not centred on the clock horizontally";
    EXPECT_LE(std::abs(dy), 1) << "the About box's frame " << ToString(outer) << " is not centred on the clock vertically";

    ScreenPixels screen;
    const ScreenRect title{area->x + 48, area->y + 8, 205, 25};
    const ScreenRect icon{area->x + 4, area->y + 4, 37, 33};
    WaitUntil([&] {
        screen = x.Grab(*area);
        return Count(screen, title, PureBlue) > 40;
    });
    const std::string shot = SaveScreenshot("about-box");
    EXPECT_GT(Count(screen, title, PureBlue), 40) << "the box shows no blue title (" << shot << ")";
    EXPECT_GT(Count(screen, icon, Bluish), 4) << "the icon shows no blue numerals (" << shot << ")";
    EXPECT_GT(Count(screen, icon, Reddish), 2) << "the icon shows no red hand (" << shot << ")";
    EXPECT_GT(Count(screen, icon, Cyanish), 2) << "the icon shows no cyan hand (" << shot << ")";

    person::Keys({"Return"});  // OK is the default button
    EXPECT_TRUE(WaitUntil([&] { return !x.Exists(box) || !x.IsViewable(box); })) << "Enter did not close the box";
    EXPECT_TRUE(clock.Running()) << "the clock ended with the box";
}

}  // namespace
