// One clock per settings file, on a real desktop: a second start on the file
// of a running clock brings that clock forward (or, at the bottom, makes it
// flash) and ends; a clock killed with SIGKILL does not block the next one;
// clocks of different files run side by side; a flood of connections that
// say nothing neither stalls the clock nor keeps a second start out.
#include "desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The clock (DEFAULT.BMP, 200 x 200) at (100, 80); the test window covers it.
constexpr int kClockLeft = 100, kClockTop = 80;
constexpr ScreenRect kCoverArea{60, 40, 300, 300};
constexpr std::uint32_t kCoverColour = 0x3C9A5B;
// A patch of the dial beyond the longest hand and between two marks: only a
// flash changes it.
constexpr ScreenRect kQuietPatch{219, 96, 6, 6};
constexpr auto kStartLimit = 30s;
// Connections of the flood: more than a process of a desktop session may
// have open.
constexpr int kFlood = 1100;
constexpr rlim_t kSessionDescriptors = 1024;
// The clock's share of one processor while flooded, measured over a span:
// it ticks once a second, so anything near this is a spinning loop.
constexpr double kMostBusyWhileFlooded = 0.25;
constexpr auto kBusySpan = 3s;
// Far less than a start's patience with a clock that does not answer.
constexpr auto kFloodedStartLimit = 10s;

// The processor time the process has used so far, in seconds.
double ProcessorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the name, which may hold spaces: utime and stime are the 12th and 13th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int n = 1; n <= 13 && fields >> field; ++n)
        if (n >= 12) ticks += std::stoull(field);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ClockIni(int place) {
    return IniText({{"FORM_LEFT", std::to_string(kClockLeft)},
                    {"FORM_TOP", std::to_string(kClockTop)},
                    {"PLACE", std::to_string(place)}});
}

class OneClockOnX11 : public ::testing::Test {
protected:
    XProbe x;
    xcb_window_t cover = 0;

    void TearDown() override {
        if (cover) x.DestroyWindow(cover);
    }

    // The clock windows the window manager has, of any process.
    int ClockWindows() {
        const auto clients = x.ClientList();
        return static_cast<int>(
            std::count_if(clients.begin(), clients.end(), [&](xcb_window_t w) { return x.Name(w) == "Velmorin"; }));
    }

    bool Above(xcb_window_t upper, xcb_window_t lower) {
        const auto order = x.StackingBottomToTop();
        const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
        return u != order.end() && l != order.end() && u > l;
    }

    void CoverTheClock(xcb_window_t clock) {
        cover = x.CreateOrdinaryWindow(kCoverArea, kCoverColour, "Velmorin test window");
        ASSERT_TRUE(WaitUntil([&] { return x.IsViewable(cover) && Above(cover, clock); }, 10s))
            << "the test window did not come over the clock";
    }

    // A second start ends by itself, with status 0 and a line naming the running clock.
    void ExpectLeftToRunningClock(ClockProcess& second, const ClockProcess& running, const std::string& how) {
        const std::optional<int> status = second.WaitForExit(kStartLimit);
        ASSERT_TRUE(status.has_value()) << "the second start is still running: a second clock";
        EXPECT_EQ(*status, 0) << second.Stderr();
        const std::string said = second.Stderr();
        EXPECT_NE(said.find("is already running (process " + std::to_string(running.Pid()) + "): " + how),
                  std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
};

TEST_F(OneClockOnX11, SecondStartBringsTheRunningClockToTheFront) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0));
    ASSERT_EQ(clock.WaitForWindow(kStartLimit), "");
    CoverTheClock(clock.Window());

    ClockProcess second(x, clock, {});
    ExpectLeftToRunningClock(second, clock, "brought it to the front");
    EXPECT_TRUE(WaitUntil([&] { return Above(clock.Window(), cover); }, 10s))
        << "the running clock stayed behind the test window; screenshot: " << SaveScreenshot("one-clock-not-raised");
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(ClockWindows(), 1);
}

TEST_F(OneClockOnX11, SecondStartFlashesAClockAtTheBottomAndLeavesItThere) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(2));
    ASSERT_EQ(clock.WaitForWindow(kStartLimit), "");
    // What the patch shows without a flash: the picture itself.
    const PictureColours picture = ReadColoursOfBmp(DialsFolder() / "DEFAULT.BMP");
    std::vector<std::uint32_t> quiet;
    for (int y = kQuietPatch.y; y < kQuietPatch.y + kQuietPatch.height; ++y)
        for (int px = kQuietPatch.x; px < kQuietPatch.x + kQuietPatch.width; ++px)
            quiet.push_back(picture.At(px - kClockLeft, y - kClockTop));
    ASSERT_TRUE(WaitUntil([&] { return x.Grab(kQuietPatch).rgb == quiet; }, 10s))
        << "the dial never showed; screenshot: " << SaveScreenshot("one-clock-no-dial");

    ClockProcess second(x, clock, {});
    EXPECT_TRUE(WaitUntil([&] { return x.Grab(kQuietPatch).rgb != quiet; }, kStartLimit))
        << "the face never flashed; screenshot: " << SaveScreenshot("one-clock-no-flash");
    EXPECT_TRUE(WaitUntil([&] { return x.Grab(kQuietPatch).rgb == quiet; }, 10s))
        << "the flash stayed on the face; screenshot: " << SaveScreenshot("one-clock-flash-stays");
    ExpectLeftToRunningClock(second, clock, "it stays below the other windows and flashed");

    // Still at the bottom: an ordinary window opened now comes over it.
    CoverTheClock(clock.Window());
    EXPECT_TRUE(x.NetWmState(clock.Window()).count("_NET_WM_STATE_BELOW"));
    EXPECT_EQ(ClockWindows(), 1);
}

TEST_F(OneClockOnX11, StartAfterTheClockWasKilledComesUp) {
    ClockProcess killed(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0));
    ASSERT_EQ(killed.WaitForWindow(kStartLimit), "");
    kill(killed.Pid(), SIGKILL);
    ASSERT_TRUE(killed.WaitForExit(10s).has_value());

    ClockProcess next(x, killed, {});
    EXPECT_EQ(next.WaitForWindow(kStartLimit), "") << next.Stderr();
    EXPECT_EQ(next.Stderr().find("already running"), std::string::npos) << next.Stderr();
    EXPECT_TRUE(WaitUntil([&] { return ClockWindows() == 1; }, 10s));
}

TEST_F(OneClockOnX11, ClocksOfDifferentSettingsFilesRunSideBySide) {
    ClockProcess first(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0));
    ASSERT_EQ(first.WaitForWindow(kStartLimit), "");
    const std::string other = (first.Folder() / "other.INI").string();
    std::ofstream(other) << ClockIni(0);  // in the normal place, so it comes to the front
    ClockProcess second(x, first, {"--config", other});
    ASSERT_EQ(second.WaitForWindow(kStartLimit), "") << second.Stderr();
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(WaitUntil([&] { return ClockWindows() == 2; }, 10s));

    // A start on the other file reaches the clock of that file.
    ClockProcess again(x, first, {"--config", other});
    ExpectLeftToRunningClock(again, second, "brought it to the front");
    EXPECT_EQ(ClockWindows(), 2);
}

TEST_F(OneClockOnX11, AFloodOfSilentConnectionsNeitherStallsTheClockNorKeepsASecondStartOut) {
    ClockProcess clock(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0));
    ASSERT_EQ(clock.WaitForWindow(kStartLimit), "");
    // The clock's runtime folder is its own folder here; its socket is the one in it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    for (const auto& entry : std::filesystem::directory_iterator(clock.Folder()))
        if (entry.path().extension() == ".socket")
            entry.path().string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_NE(address.sun_path[0], '\0') << "the clock has no socket";
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < kFlood + 100) GTEST_SKIP() << "this process may not open " << kFlood << " connections";
    // The clock with a desktop session's usual limit, which the flood outnumbers.
    const rlimit sessions{std::min<rlim_t>(kSessionDescriptors, limit.rlim_max), limit.rlim_max};
    ASSERT_EQ(prlimit(clock.Pid(), RLIMIT_NOFILE, &sessions, nullptr), 0) << std::strerror(errno);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, kFlood + 100);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

    std::vector<int> flood;
    for (int i = 0; i < kFlood; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        flood.push_back(fd);
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << "connection " << i << ": " << std::strerror(errno);
    }
    // The face as the flood found it: the second hand moves on from it.
    const ScreenRect face{kClockLeft, kClockTop, 200, 200};
    const std::vector<std::uint32_t> flooded = x.Grab(face).rgb;
    const double before = ProcessorSeconds(clock.Pid());
    const auto spanStart = std::chrono::steady_clock::now();
    ClockProcess second(x, clock, {});
    ASSERT_TRUE(second.WaitForExit(kFloodedStartLimit).has_value()) << "the second start waits behind the flood";
    ExpectLeftToRunningClock(second, clock, "brought it to the front");
    // Not a wait for anything: the span the processor time is measured over, the flood still open.
    std::this_thread::sleep_until(spanStart + kBusySpan);
    EXPECT_NE(x.Grab(face).rgb, flooded) << "the flooded clock stopped ticking; screenshot: "
                                         << SaveScreenshot("one-clock-flood-no-tick");
    const double busy = (ProcessorSeconds(clock.Pid()) - before) /
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - spanStart).count();
    for (int fd : flood) close(fd);
    EXPECT_LT(busy, kMostBusyWhileFlooded) << "the flooded clock kept a processor busy";
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(clock.Stderr(), "") << "the clock wrote about the connections";
    EXPECT_EQ(ClockWindows(), 1);
}

TEST_F(OneClockOnX11, StartsAtTheSameMomentGiveOneClock) {
    ClockProcess first(x, DialsFolder() / "DEFAULT.BMP", ClockIni(0));
    ClockProcess second(x, first, {});
    ClockProcess third(x, first, {});
    std::vector<ClockProcess*> starts{&first, &second, &third};
    // Two of them end by themselves; the one left is the clock.
    ASSERT_TRUE(WaitUntil(
        [&] { return std::count_if(starts.begin(), starts.end(), [](ClockProcess* p) { return p->Running(); }) <= 1; },
        kStartLimit))
        << "more than one clock kept running";
    const auto running = std::find_if(starts.begin(), starts.end(), [](ClockProcess* p) { return p->Running(); });
    ASSERT_NE(running, starts.end()) << "no clock kept running: " << first.Stderr();
    EXPECT_EQ((*running)->WaitForWindow(kStartLimit), "");
    for (ClockProcess* start : starts) {
        if (start == *running) continue;
        ExpectLeftToRunningClock(*start, **running, "brought it to the front");
    }
    EXPECT_TRUE(WaitUntil([&] { return ClockWindows() == 1; }, 10s));
    EXPECT_EQ(ClockWindows(), 1);
}

}  // namespace
