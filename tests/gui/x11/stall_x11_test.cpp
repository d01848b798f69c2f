// The clock's time when its X server stops answering for a while around the
// moment the clock sends its next minute of ticks: another client holding
// the server (a screen locker, a screenshot tool) or the server stopped (as
// when it is descheduled under load). Once the server answers again the
// face must show the second of now within about a second, and keep to it.
#include "desktop.h"

#include "FaceGeometry.h"
#include "ZoneTime.h"

#include <xcb/res.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using std::chrono::system_clock;
using SystemSeconds = std::chrono::time_point<system_clock, std::chrono::seconds>;

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;
constexpr int kSide = 200;
// How late a tick may reach the screen on a busy machine and still count
// as on time: far less than the second a late calibration puts it behind.
constexpr auto kLateTick = 400ms;
// How soon after the server answers again the face must be right.
constexpr auto kRightAgainWithin = 1500ms;
// How long the face is watched after the last stall. The minute after the
// first is watched whole, to the next stall at its end; this one's queue
// would show a late calibration in its first seconds.
constexpr auto kWatchedAfterTheLast = 20s;

// A red second hand 90 % long over white, in UTC; hour and minute hands
// black and short, no marks.
const std::map<std::string, std::string> kRedSecondHand = {
    {"FILENAME", "white.bmp"}, {"TRNS", "0"},     {"PLACE", "0"},       {"H_COLOR", "1"},   {"H_LENGTH", "50"},
    {"M_COLOR", "1"},           {"M_LENGTH", "10"}, {"S_LENGTH", "90"}, {"S_COLOR", "13"}, {"MK_SIZE", "0"},
    {"TIMEZONE", "UTC"},        {"FORM_LEFT", "100"}, {"FORM_TOP", "100"}};

ClockSettings RedSecondHandSettings() {
    ClockSettings s{};
    s.H_COLOR = 1;
    s.H_LENGTH = 50;
    s.M_COLOR = 1;
    s.M_LENGTH = 10;
    s.S_LENGTH = 90;
    s.S_COLOR = 13;
    return s;
}

std::string Clock(system_clock::time_point t) {
    const std::time_t whole = system_clock::to_time_t(t);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    std::ostringstream out;
    out << std::put_time(std::gmtime(&whole), "%H:%M:%S") << '.' << std::setw(3) << std::setfill('0') << ms;
    return out.str();
}

// The second from `earliest` to `latest` whose hand the window shows whole;
// nullopt when none does (a grab that fell between a tick's copies).
std::optional<SystemSeconds> SecondShown(const ScreenPixels& pixels, const ScreenRect& at, SystemSeconds earliest,
                                         SystemSeconds latest) {
    const ClockSettings settings = RedSecondHandSettings();
    const TimeZone utc;
    for (SystemSeconds second = earliest; second <= latest; second += std::chrono::seconds(1)) {
        const FaceLayout f = ComputeFaceLayout(settings, kSide, kSide, FaceTimeAt(utc, second));
        bool whole = true;
        // Along the hand beyond the centre disc, where neighbouring seconds'
        // hands lie 4 pixels apart and more; a pixel either side of the
        // line's exact course.
        for (const int percent : {45, 70, 90}) {
            const int px = f.centre.x + (f.secondEnd.x - f.centre.x) * percent / 100;
            const int py = f.centre.y + (f.secondEnd.y - f.centre.y) * percent / 100;
            bool red = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) red = red || pixels.At(at.x + px + dx, at.y + py + dy) == kRed;
            whole = whole && red;
        }
        if (whole) return second;
    }
    return std::nullopt;
}

// One look at the clock: when it was taken and which second it showed.
struct Look {
    system_clock::time_point from, to;
    std::optional<SystemSeconds> shown;
    // Shown no later than its tick is due and no earlier than a late tick allows.
    bool OnTime() const {
        return shown && *shown >= std::chrono::floor<std::chrono::seconds>(from - kLateTick) &&
               *shown <= std::chrono::floor<std::chrono::seconds>(to);
    }
    std::string Said() const {
        if (!shown) return "no whole second hand at " + Clock(from);
        const auto behind = std::chrono::floor<std::chrono::seconds>(from) - *shown;
        return "the hand of " + Clock(*shown) + " at " + Clock(from) + " (" + std::to_string(behind.count()) +
               " s behind)";
    }
};

Look LookAt(XProbe& x, const ScreenRect& at) {
    Look look;
    look.from = system_clock::now();
    const ScreenPixels pixels = x.Grab(at);
    look.to = system_clock::now();
    const auto now = std::chrono::floor<std::chrono::seconds>(look.from);
    // A late face is found however late, up to most of a turn.
    look.shown = SecondShown(pixels, at, now - std::chrono::seconds(50), now + std::chrono::seconds(2));
    return look;
}

// The clock's connection that holds its queued ticks, seen through the
// server's resource counts: each queued tick is a pixmap, freed once shown.
class QueueWatch {
public:
    explicit QueueWatch(pid_t clock) : c_(xcb_connect(nullptr, nullptr)), clock_(clock) {
        if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot connect to the X server");
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(c_, &xcb_res_id);
        if (!res || !res->present) throw std::runtime_error("the X server has no X-Resource extension");
    }
    ~QueueWatch() { xcb_disconnect(c_); }
    QueueWatch(const QueueWatch&) = delete;
    QueueWatch& operator=(const QueueWatch&) = delete;

    // The clock's client holding the most pixmaps, once it holds many: the queue.
    bool FindQueue() {
        std::uint32_t most = 0;
        for (const std::uint32_t client : ClientsOfTheClock()) {
            const std::uint32_t pixmaps = Pixmaps(client);
            if (pixmaps > most) {
                most = pixmaps;
                queue_ = client;
            }
        }
        return most >= kQueued / 2;
    }
    std::uint32_t Queued() { return Pixmaps(queue_); }

private:
    static constexpr std::uint32_t kQueued = 60;

    std::vector<std::uint32_t> ClientsOfTheClock() {
        xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        std::vector<std::uint32_t> clients;
        xcb_res_query_client_ids_reply_t* reply =
            xcb_res_query_client_ids_reply(c_, xcb_res_query_client_ids(c_, 1, &all), nullptr);
        if (!reply) return clients;
        for (auto i = xcb_res_query_client_ids_ids_iterator(reply); i.rem; xcb_res_client_id_value_next(&i)) {
            if (i.data->length != 4) continue;
            const auto pid = static_cast<pid_t>(*xcb_res_client_id_value_value(i.data));
            if (pid == clock_) clients.push_back(i.data->spec.client);
        }
        std::free(reply);
        return clients;
    }

    std::uint32_t Pixmaps(std::uint32_t client) {
        xcb_res_query_client_resources_reply_t* reply =
            xcb_res_query_client_resources_reply(c_, xcb_res_query_client_resources(c_, client), nullptr);
        if (!reply) return 0;
        std::uint32_t count = 0;
        for (auto i = xcb_res_query_client_resources_types_iterator(reply); i.rem; xcb_res_type_next(&i))
            if (i.data->resource_type == XCB_ATOM_PIXMAP) count = i.data->count;
        std::free(reply);
        return count;
    }

    xcb_connection_t* c_;
    pid_t clock_;
    std::uint32_t queue_ = 0;
};

// When the clock next sends a minute of ticks: it wakes a few milliseconds
// past the second after its last queued tick. Read from a count of queued
// ticks taken well inside a second, and the same from a second count.
std::optional<system_clock::time_point> NextQueueSent(QueueWatch& queue) {
    std::optional<system_clock::time_point> agreed;
    const bool found = WaitUntil(
        [&] {
            const auto before = system_clock::now();
            const std::uint32_t left = queue.Queued();
            const auto after = system_clock::now();
            const auto into = before - std::chrono::floor<std::chrono::seconds>(before);
            if (left == 0 || after - before > 100ms || into < 100ms || into > 800ms) return false;
            const system_clock::time_point wake =
                std::chrono::floor<std::chrono::seconds>(before) + std::chrono::seconds(1 + left) + 5ms;
            if (agreed == wake) return true;
            agreed = wake;
            return false;
        },
        30s);
    if (!found) return std::nullopt;
    return agreed;
}

// How a test keeps the server from answering.
enum class Stall { Grabbed, Stopped };

// One stall, placed by the clock's next queue.
struct StallAt {
    std::chrono::milliseconds before;  // how long before the clock sends its next queue it starts
    std::chrono::milliseconds span;
};
// At the wake, from just before it and from before the last queued tick,
// and in the middle of a minute. One clock goes through them all, so that a
// test takes two and a half minutes, not three times two: the stalls after
// the first come in the clock's next minute, the one that stall began.
const std::vector<StallAt> kStalls = {{500ms, 3s}, {30s, 3s}, {2s, 10s}};

// Another client holds the server for `span`, as a screen locker or a
// screenshot tool does: no other client is served meanwhile.
void HoldTheServer(std::chrono::milliseconds span) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) throw std::runtime_error("cannot connect to the X server");
    xcb_grab_server(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // held once answered
    std::this_thread::sleep_for(span);
    xcb_ungrab_server(c);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// The test's own server, stopped for `span`. It goes on even when the test fails on the way.
void StopTheServer(std::chrono::milliseconds span) {
    const char* pid = std::getenv("XSESSION_XVFB_PID");
    if (!pid || std::atoi(pid) <= 0) throw std::runtime_error("run_on_xvfb.sh gave no PID of its X server");
    const pid_t server = std::atoi(pid);
    struct GoOn {
        pid_t server;
        ~GoOn() { kill(server, SIGCONT); }
    } goOn{server};
    if (kill(server, SIGSTOP) != 0) throw std::runtime_error("cannot stop the X server");
    std::this_thread::sleep_for(span);
}

class TimeAfterAStall : public ::testing::TestWithParam<Stall> {
protected:
    void SetUp() override { WriteBmp24Plain(pictures.Path() / "white.bmp", kSide, kSide, kWhite); }

    // The second hand keeps to the second of each look until `until`;
    // looks that find no whole hand are counted in `unread`.
    void ExpectOnTimeUntil(const ScreenRect& at, system_clock::time_point until, int& looks, int& unread) {
        while (system_clock::now() < until) {
            const Look look = LookAt(x, at);
            ++looks;
            if (!look.shown) {
                ++unread;
            } else {
                ASSERT_TRUE(look.OnTime()) << "the face showed " << look.Said() << "; " << SaveScreenshot(Name());
            }
            // The next second's frame, or the end of the looks.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - system_clock::now());
            WaitForNextFrame(x, at, x.Grab(at).rgb, std::clamp(left, 0ms, 1500ms));
        }
    }
    std::string Name() const { return GetParam() == Stall::Grabbed ? "stall-grabbed" : "stall-stopped"; }

    XProbe x;
    TempFolder pictures;
};

}  // namespace

TEST_P(TimeAfterAStall, FaceShowsTheTrueSecondOnceTheServerAnswersAndKeepsToIt) {
    ClockProcess clock(x, pictures.Path() / "white.bmp", IniText(kRedSecondHand));
    ASSERT_EQ(clock.WaitForWindow(), "");
    const std::optional<ScreenRect> at = x.Geometry(clock.Window());
    ASSERT_TRUE(at);
    QueueWatch queue(clock.Pid());
    ASSERT_TRUE(WaitUntil([&] { return queue.FindQueue(); }, 15s))
        << "the clock queued no minute of ticks in the X server";
    int looks = 0, unread = 0;
    for (const StallAt& stall : kStalls) {
        SCOPED_TRACE("a stall of " + std::to_string(stall.span.count()) + " ms from " +
                     std::to_string(stall.before.count()) + " ms before the clock's next queue");
        // On a busy machine a slow match of server time is refused and tried
        // again a little later, so a queue may start at any second: a stall
        // that would start too soon is placed before the queue after it.
        std::optional<system_clock::time_point> wake = NextQueueSent(queue);
        for (int later = 0; wake && *wake - stall.before <= system_clock::now() + 1s && later < 3; ++later) {
            std::this_thread::sleep_until(*wake + 500ms);
            wake = NextQueueSent(queue);
        }
        ASSERT_TRUE(wake) << "the count of queued ticks never told when the next queue goes";
        const system_clock::time_point from = *wake - stall.before;
        std::cout << "the clock sends its next queue at " << Clock(*wake) << "; the stall starts at " << Clock(from)
                  << "\n";
        ASSERT_GT(from, system_clock::now() + 1s) << "too close to the stall's start to look at the face before it";
        ExpectOnTimeUntil(*at, from - 500ms, looks, unread);
        if (HasFatalFailure()) return;

        std::this_thread::sleep_until(from);
        if (GetParam() == Stall::Grabbed) HoldTheServer(stall.span); else StopTheServer(stall.span);
        const auto answering = system_clock::now();
        Look last;
        const bool right = WaitUntil(
            [&] {
                last = LookAt(x, *at);
                return last.OnTime();
            },
            10s);
        ASSERT_TRUE(right) << "after the stall the face never showed the second of now: " << last.Said() << "; "
                           << SaveScreenshot(Name());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(last.to - answering);
        std::cout << "the server answered again at " << Clock(answering) << "; the face showed the second of now "
                  << took.count() << " ms later\n";
        EXPECT_LE(took, kRightAgainWithin) << "the face came right only " << took.count() << " ms after the stall";
    }
    ExpectOnTimeUntil(*at, system_clock::now() + kWatchedAfterTheLast, looks, unread);
    EXPECT_LT(unread * 4, looks) << unread << " of " << looks << " looks found no whole second hand";
}

INSTANTIATE_TEST_SUITE_P(AroundTheMinutesQueue, TimeAfterAStall, ::testing::Values(Stall::Grabbed, Stall::Stopped),
                         [](const ::testing::TestParamInfo<Stall>& info) {
                             return std::string(info.param == Stall::Grabbed ? "Grabbed" : "Stopped");
                         });
