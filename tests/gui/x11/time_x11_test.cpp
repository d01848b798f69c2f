// The clock's time on a real X server: clocks of different zones side by
// side, a zone link replaced under a running clock, a jump of the system's
// clock, each seen on the screen, and a sweeping second hand that leaves no
// trail.
#include "desktop.h"

#include "FaceGeometry.h"
#include "ZoneTime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int kSide = 200;
// Hour hand black and 50 % long; the minute hand short and red so that it
// never reaches the point looked at; no second hand (the clock sleeps
// between hand moves) and no marks.
const std::map<std::string, std::string> kHourHandOnly = {
    {"FILENAME", "white.bmp"}, {"TRNS", "0"},     {"PLACE", "0"},       {"H_COLOR", "1"}, {"H_LENGTH", "50"},
    {"M_COLOR", "13"},          {"M_LENGTH", "10"}, {"S_LENGTH", "0"},  {"MK_SIZE", "0"}};

const std::string kZones = ZoneFolder(std::getenv("TZDIR"));

std::string IniAt(int left, const std::string& zone = {}) {
    auto keys = kHourHandOnly;
    keys["FORM_LEFT"] = std::to_string(left);
    keys["FORM_TOP"] = "50";
    if (!zone.empty()) keys["TIMEZONE"] = zone;
    return IniText(keys);
}

ClockSettings HourHandSettings() {
    ClockSettings s{};
    s.H_COLOR = 1;
    s.H_LENGTH = 50;
    s.M_COLOR = 13;
    s.M_LENGTH = 10;
    return s;
}

// A point 60 % along the hour hand of this zone now, in the window.
FacePoint HourHandPoint(const TimeZone& zone, std::chrono::system_clock::time_point now) {
    const FaceLayout f = ComputeFaceLayout(HourHandSettings(), kSide, kSide, FaceTimeAt(zone, now));
    return {f.centre.x + (f.hourEnd.x - f.centre.x) * 6 / 10, f.centre.y + (f.hourEnd.y - f.centre.y) * 6 / 10};
}

// The window shows the hour hand of `shown` and not that of `other`.
bool ShowsHourOf(XProbe& x, ClockProcess& clock, const TimeZone& shown, const TimeZone& other) {
    const auto now = std::chrono::system_clock::now();
    const FacePoint on = HourHandPoint(shown, now), off = HourHandPoint(other, now);
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    if (!at) return false;
    const ScreenPixels pixels = x.Grab(*at);
    return pixels.At(at->x + on.x, at->y + on.y) == kBlack && pixels.At(at->x + off.x, at->y + off.y) == kWhite;
}

TimeZone Zone(const char* name) {
    std::optional<TimeZone> zone = LoadNamedZone(name, kZones);
    if (!zone) throw std::runtime_error(std::string("no zone file for ") + name);
    return *zone;
}

// Sets an environment variable for the clocks a test starts.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Waits until `done` holds and says how long that took; nullopt when it never did.
std::optional<std::chrono::milliseconds> TimeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto start = std::chrono::steady_clock::now();
    if (!WaitUntil(done, limit)) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

class TimeOnX11 : public ::testing::Test {
protected:
    void SetUp() override { WriteBmp24Plain(pictures.Path() / "white.bmp", kSide, kSide, kWhite); }
    XProbe x;
    TempFolder pictures;
    // Tokyo and New York are 13 or 14 hours apart: their hour hands 30° or 60°.
    const TimeZone tokyo = Zone("Asia/Tokyo");
    const TimeZone newYork = Zone("America/New_York");
};

}  // namespace

TEST_F(TimeOnX11, TwoClocksOfDifferentZonesShowDifferentHourHands) {
    ClockProcess east(x, pictures.Path() / "white.bmp", IniAt(0, "Asia/Tokyo"));
    ClockProcess west(x, pictures.Path() / "white.bmp", IniAt(400, "America/New_York"));
    ASSERT_EQ(east.WaitForWindow(), "");
    ASSERT_EQ(west.WaitForWindow(), "");
    EXPECT_TRUE(WaitUntil([&] { return ShowsHourOf(x, east, tokyo, newYork); }, 8s))
        << "the clock of TIMEZONE=Asia/Tokyo does not show Tokyo's hour; " << SaveScreenshot("zones");
    EXPECT_TRUE(WaitUntil([&] { return ShowsHourOf(x, west, newYork, tokyo); }, 8s))
        << "the clock of TIMEZONE=America/New_York does not show New York's hour; " << SaveScreenshot("zones");
}

TEST_F(TimeOnX11, ReplacedZoneLinkShowsAtOnce) {
    // The system's zone as TZ names it: a link of the test's own in place of /etc/localtime.
    TempFolder etc;
    const fs::path link = etc.Path() / "localtime";
    fs::create_symlink(kZones + "/Asia/Tokyo", link);
    ScopedEnv tz("TZ", ":" + link.string());
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniAt(0));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ASSERT_TRUE(WaitUntil([&] { return ShowsHourOf(x, clock, tokyo, newYork); }, 8s))
        << "the clock does not show the hour of the zone TZ names; " << SaveScreenshot("zone-link");
    // The clock has handled all it was sent: it sleeps until its hands next move.
    ASSERT_TRUE(CaughtUp(x, clock.Window()));

    // As timedatectl set-timezone does it: a new link renamed over the old one.
    fs::create_symlink(kZones + "/America/New_York", etc.Path() / "localtime.new");
    fs::rename(etc.Path() / "localtime.new", link);
    const auto took = TimeUntil([&] { return ShowsHourOf(x, clock, newYork, tokyo); }, 5s);
    ASSERT_TRUE(took) << "the clock still shows the old zone's hour; " << SaveScreenshot("zone-link");
    std::cout << "the new zone showed after " << took->count() << " ms\n";
    EXPECT_LT(took->count(), 1000 + 1500) << "far later than the second it should take, even on a busy machine";
}

// Setting the system's clock to the time it already reads: every timer
// that asked to hear of the clock being set hears of it, and the time moves
// by a few microseconds at most. False without the right to set the clock.
bool AnnounceClockSet() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return clock_settime(CLOCK_REALTIME, &now) == 0;
}

TEST_F(TimeOnX11, ClockSetForwardShowsAtOnce) {
    // libfaketime moves the clock's realtime by what its file says, read at
    // every call; the monotonic clock of the tick stays real. The kernel
    // tells of a real step to every timer that asked; here the test does.
    const char* library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    if (!fs::exists(library)) GTEST_SKIP() << "libfaketime is not installed";
    if (!AnnounceClockSet() && errno == EPERM) GTEST_SKIP() << "telling of a clock set needs CAP_SYS_TIME";
    TempFolder state;
    const fs::path offset = state.Path() / "faketime";
    std::ofstream(offset) << "+0\n";
    ScopedEnv preload("LD_PRELOAD", library);
    ScopedEnv file("FAKETIME_TIMESTAMP_FILE", offset.string());
    ScopedEnv noCache("FAKETIME_NO_CACHE", "1");
    ScopedEnv monotonic("FAKETIME_DONT_FAKE_MONOTONIC", "1");
    auto keys = kHourHandOnly;
    keys["S_LENGTH"] = "70";  // a ticking clock: the step is read by the next tick
    keys["TIMEZONE"] = "Asia/Tokyo";
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(keys));
    unsetenv("LD_PRELOAD");  // only the clock runs on the false time
    ASSERT_EQ(clock.WaitForWindow(), "");
    ASSERT_TRUE(WaitUntil([&] { return ShowsHourOf(x, clock, tokyo, newYork); }, 8s)) << SaveScreenshot("clock-step");

    // Five hours on: Tokyo's hand then stands where... five hours later.
    std::ofstream(offset) << "+5h\n";
    ASSERT_TRUE(AnnounceClockSet());
    const auto later = [&] {
        const auto now = std::chrono::system_clock::now();
        const FacePoint ahead = HourHandPoint(tokyo, now + std::chrono::hours(5));
        const std::optional<ScreenRect> at = x.Geometry(clock.Window());
        return at && x.Grab(*at).At(at->x + ahead.x, at->y + ahead.y) == kBlack;
    };
    const auto took = TimeUntil(later, 5s);
    ASSERT_TRUE(took) << "the clock still shows the time before the step; " << SaveScreenshot("clock-step");
    std::cout << "the step showed after " << took->count() << " ms\n";
    EXPECT_LT(took->count(), 2500) << "far later than the second it should take, even on a busy machine";
}

constexpr std::uint32_t kRed = 0xFF0000;

// The hour hand black, the second hand red and 90 % long, over white.
std::map<std::string, std::string> RedSecondHandKeys() {
    auto keys = kHourHandOnly;
    keys["S_LENGTH"] = "90";
    keys["S_COLOR"] = "13";  // red
    keys["M_COLOR"] = "1";
    keys["TIMEZONE"] = "UTC";
    return keys;
}

// The first red pixel of the window that belongs neither to the second hand
// of the last second nor to its centre disc: a pixel the partial redraw
// failed to put back stays red at an older angle. Counts the red pixels seen.
std::optional<FacePoint> RedAwayFromTheSecondHand(XProbe& x, ClockProcess& clock, int& redSeen) {
    ClockSettings settings = HourHandSettings();
    settings.S_LENGTH = 90;
    const TimeZone utc;
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    if (!at) return FacePoint{-1, -1};
    const auto now = std::chrono::system_clock::now();
    const ScreenPixels pixels = x.Grab(*at);
    // Where the hand may stand in what the screen shows: a frame is at
    // most a second old by the time it is grabbed on a busy machine.
    std::vector<FacePoint> ends;
    FacePoint centre;
    for (int ms = -1000; ms <= 200; ms += 25) {
        const FaceLayout f =
            ComputeFaceLayout(settings, kSide, kSide, FaceTimeAt(utc, now + std::chrono::milliseconds(ms)));
        ends.push_back(f.secondEnd);
        centre = f.centre;
    }
    auto nearHand = [&](int px, int py) {
        if (std::hypot(px - centre.x, py - centre.y) <= kCentreDiscRadius + 2) return true;
        for (const FacePoint e : ends) {
            const double dx = e.x - centre.x, dy = e.y - centre.y, length2 = dx * dx + dy * dy;
            double along = length2 > 0 ? ((px - centre.x) * dx + (py - centre.y) * dy) / length2 : 0;
            along = std::clamp(along, 0.0, 1.0);
            if (std::hypot(px - (centre.x + along * dx), py - (centre.y + along * dy)) <= 2.5) return true;
        }
        return false;
    };
    for (int py = 0; py < at->height; ++py)
        for (int px = 0; px < at->width; ++px) {
            if (pixels.At(at->x + px, at->y + py) != kRed) continue;
            ++redSeen;
            if (!nearHand(px, py)) return FacePoint{px, py};
        }
    return std::nullopt;
}

std::string ToString(const FacePoint& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

TEST_F(TimeOnX11, SweepingSecondHandLeavesNoTrail) {
    auto keys = RedSecondHandKeys();
    keys["SWEEP"] = "1";
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(keys));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    ASSERT_TRUE(at);
    int grabs = 0, redSeen = 0;
    const auto until = std::chrono::steady_clock::now() + 4s;
    while (std::chrono::steady_clock::now() < until) {
        const std::optional<FacePoint> trail = RedAwayFromTheSecondHand(x, clock, redSeen);
        ASSERT_FALSE(trail) << "a red pixel at " << ToString(*trail) << " away from the second hand: a trail; "
                            << SaveScreenshot("sweep-trail");
        ++grabs;
        WaitForNextFrame(x, *at, x.Grab(*at).rgb, 1s);  // each look at a frame of its own
    }
    EXPECT_GT(grabs, 5);
    EXPECT_GT(redSeen, 0) << "no second hand was seen at all";
}

// Ticks reach the window without passing through the toolkit's copy of it;
// a window uncovered after them must still show only the hand of now.
TEST_F(TimeOnX11, UncoveredAfterTicksShowsOnlyTheHandOfNow) {
    auto keys = RedSecondHandKeys();
    keys["FORM_LEFT"] = "300";
    keys["FORM_TOP"] = "200";
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(keys));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    ASSERT_TRUE(at);
    // A few ticks, each sent by itself, after the first paint.
    int redSeen = 0;
    for (int tick = 0; tick < 3; ++tick) {
        const ScreenPixels before = x.Grab(*at);
        ASSERT_TRUE(WaitUntil([&] { return x.Grab(*at).rgb != before.rgb; }, 5s)) << "the clock does not tick";
    }
    // Larger than the clock: the window manager's frame may push it down a little.
    constexpr int kMargin = 40;
    const ScreenRect coverArea{at->x - kMargin, at->y - kMargin, at->width + 2 * kMargin, at->height + 2 * kMargin};
    const xcb_window_t cover = x.CreateOrdinaryWindow(coverArea, 0x3C9A5B, "Velmorin test window");
    ASSERT_TRUE(WaitUntil([&] { return x.IsViewable(cover) && x.Grab(*at).rgb == std::vector<std::uint32_t>(x.Grab(*at).rgb.size(), 0x3C9A5B); }, 10s))
        << "the test window did not come over the clock; " << SaveScreenshot("covered");
    x.DestroyWindow(cover);
    ASSERT_TRUE(WaitUntil([&] { return x.Grab(*at).At(at->x + 5, at->y + 5) == kWhite; }, 10s))
        << "the clock was not painted again once uncovered; " << SaveScreenshot("uncovered");
    for (int grab = 0; grab < 3; ++grab) {
        const std::optional<FacePoint> trail = RedAwayFromTheSecondHand(x, clock, redSeen);
        ASSERT_FALSE(trail) << "a red pixel at " << ToString(*trail)
                            << " away from the second hand: an older frame came back; " << SaveScreenshot("uncovered");
        WaitForNextFrame(x, *at, x.Grab(*at).rgb, 3s);  // the next tick
    }
    EXPECT_GT(redSeen, 0) << "no second hand was seen at all";
}

// Grabs the clock every so often for `span`: no red pixel away from the
// second hand of the last second, and the hand seen standing at least at
// `positions` places. A queue shown all at once leaves the hand far ahead;
// one that never shows leaves it behind.
void ExpectTheSecondHandOnTime(XProbe& x, ClockProcess& clock, std::chrono::seconds span, int positions,
                               const std::string& screenshot) {
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    ASSERT_TRUE(at);
    int redSeen = 0;
    std::set<std::vector<std::uint32_t>> frames;
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        const std::optional<FacePoint> off = RedAwayFromTheSecondHand(x, clock, redSeen);
        ASSERT_FALSE(off) << "a red pixel at " << ToString(*off) << " away from the second hand of now; "
                          << SaveScreenshot(screenshot);
        const std::vector<std::uint32_t> frame = x.Grab(*at).rgb;
        frames.insert(frame);
        WaitForNextFrame(x, *at, frame, 2s);  // the next tick
    }
    EXPECT_GE(static_cast<int>(frames.size()), positions) << "the second hand did not move every second";
    EXPECT_GT(redSeen, 0) << "no second hand was seen at all";
}

// The clock leaves a minute of ticks to the X server: each must show at its
// own second.
TEST_F(TimeOnX11, TickingSecondHandShowsEachSecondOnTime) {
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(RedSecondHandKeys()));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ExpectTheSecondHandOnTime(x, clock, 5s, 4, "on-time");
}

// Past the minute a queue covers, the next one takes over without a gap or a trail.
TEST_F(TimeOnX11, TicksGoOnPastTheQueuedMinute) {
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(RedSecondHandKeys()));
    ASSERT_EQ(clock.WaitForWindow(), "");
    ExpectTheSecondHandOnTime(x, clock, 64s, 50, "past-the-minute");
}
