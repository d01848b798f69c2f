// Starts a program on the X display and times it from exec to its first
// top-level window being on the screen and painted; then, once the program
// has run a while longer, reads its peak memory. For tools/measure_startup.sh.
//   velmorin-startup-probe [--settle-ms N] [--verbose] PROGRAM [ARGS...]
// prints "startup-ms X" and "peak-kib Y", or exits 1 saying why.
//
// The window counts as shown when a new child of the root is mapped (the
// window manager's frame, or the window itself) and most pixels of its area,
// read back from the screen, differ from what the screen held before the
// program started: Qt's windows have no X background, so until the program
// paints, the area shows what lay beneath. The screen is read every
// kPollMicroseconds between map and paint, fine enough for millisecond
// figures without keeping the X server busy.
#include <xcb/xcb.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMicroseconds = 250;
// Windows smaller than this are the toolkit's helpers, never the one shown.
constexpr int kSmallestSide = 8;
// Share of the window's pixels that must have changed: the dial's own
// transparent corners and hand colours may match the desktop here and there.
constexpr double kPaintedShare = 0.5;
constexpr auto kGiveUpAfter = std::chrono::seconds(30);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Area {
    int x, y, width, height;
};

// The screen's pixels in an area, 32 bits each (the root's depth 24 or 32 in ZPixmap).
std::vector<std::uint32_t> ReadScreen(xcb_connection_t* c, xcb_window_t root, const Area& a) {
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(a.x),
                      static_cast<std::int16_t>(a.y), static_cast<std::uint16_t>(a.width),
                      static_cast<std::uint16_t>(a.height), ~0u),
        nullptr));
    if (!image) return {};
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    std::vector<std::uint32_t> pixels(data, data + count);
    for (std::uint32_t& p : pixels) p &= 0xffffffu;
    return pixels;
}

bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

long PeakKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int Fail(pid_t pid, const char* why) {
    std::fprintf(stderr, "startup-probe: %s\n", why);
    if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int settleMs = 2500;
    bool verbose = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--settle-ms") == 0 && first + 1 < argc) {
            settleMs = std::atoi(argv[++first]);
        } else if (std::strcmp(argv[first], "--verbose") == 0) {
            verbose = true;
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--settle-ms N] [--verbose] PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) return Fail(0, "cannot connect to the X display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const Area screen{0, 0, it.data->width_in_pixels, it.data->height_in_pixels};

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const std::vector<std::uint32_t> before = ReadScreen(c, root, screen);
    if (before.empty()) return Fail(0, "cannot read the screen");

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    if (posix_spawnp(&pid, argv[first], nullptr, nullptr, argv + first, environ) != 0)
        return Fail(0, "cannot start the program");

    // The first sizeable window mapped on the root.
    Area shown{};
    Clock::time_point mapped;
    const int fd = xcb_get_file_descriptor(c);
    for (bool found = false; !found;) {
        if (Clock::now() - start > kGiveUpAfter) return Fail(pid, "no window was mapped");
        if (Exited(pid)) return Fail(0, "the program ended before it showed a window");
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            pollfd waiting{fd, POLLIN, 0};
            poll(&waiting, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == root) {
                Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr));
                if (g && g->width >= kSmallestSide && g->height >= kSmallestSide) {
                    mapped = Clock::now();
                    // Only the part on the screen can be read back.
                    const int x0 = std::max<int>(g->x, 0), y0 = std::max<int>(g->y, 0);
                    const int x1 = std::min<int>(g->x + g->width, screen.width);
                    const int y1 = std::min<int>(g->y + g->height, screen.height);
                    if (x1 > x0 && y1 > y0) {
                        shown = {x0, y0, x1 - x0, y1 - y0};
                        found = true;
                    }
                }
            }
        }
        std::free(event);
    }

    Clock::time_point painted;
    for (;;) {
        const std::vector<std::uint32_t> now = ReadScreen(c, root, shown);
        painted = Clock::now();
        long changed = 0;
        for (int row = 0; row < shown.height; ++row)
            for (int col = 0; col < shown.width; ++col)
                changed += now.at(row * shown.width + col) !=
                           before[(shown.y + row) * screen.width + shown.x + col];
        const double share = static_cast<double>(changed) / (static_cast<double>(shown.width) * shown.height);
        if (verbose)
            std::fprintf(stderr, "%8.2f ms %dx%d+%d+%d changed %.3f\n", Milliseconds(painted - start), shown.width,
                         shown.height, shown.x, shown.y, share);
        if (share >= kPaintedShare) break;
        if (painted - start > kGiveUpAfter) return Fail(pid, "the window was never painted");
        if (Exited(pid)) return Fail(0, "the program ended before it painted its window");
        std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
    }
    xcb_disconnect(c);

    // Peak memory once the program has settled into its ticking.
    const Clock::time_point settled = painted + std::chrono::milliseconds(settleMs);
    while (Clock::now() < settled) {
        if (Exited(pid)) return Fail(0, "the program ended while it was measured");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const long peak = PeakKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (verbose) std::fprintf(stderr, "mapped at %.2f ms\n", Milliseconds(mapped - start));
    std::printf("startup-ms %.2f\npeak-kib %ld\n", Milliseconds(painted - start), peak);
    return 0;
}
