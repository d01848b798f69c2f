// Waits until the window manager and the clients of the windows named have
// each handled everything sent before (CaughtUp in desktop.h), for the
// shell tests:  caught_up [--within SECONDS] WINDOW...
// Exit status 0 once they all have, 1 when one did not answer within
// SECONDS (30 unless given) for each of its round trips.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// A whole number in [1, most]; 0 when the text is none.
unsigned long NumberIn(const char* text, unsigned long most) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (!end || end == text || *end || value == 0 || value > most) return 0;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr unsigned long kMostSeconds = 3600;
    std::chrono::seconds within = 30s;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--within") == 0) {
        const unsigned long seconds = NumberIn(argv[2], kMostSeconds);
        if (seconds == 0) {
            std::fprintf(stderr, "%s: not a number of seconds up to %lu: %s\n", argv[0], kMostSeconds, argv[2]);
            return 2;
        }
        within = std::chrono::seconds(seconds);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--within SECONDS] WINDOW...\n", argv[0]);
        return 2;
    }
    try {
        XProbe x;
        for (int i = first; i < argc; ++i) {
            const unsigned long window = NumberIn(argv[i], 0xFFFFFFFFul);
            if (window == 0) {
                std::fprintf(stderr, "%s: not a window: %s\n", argv[0], argv[i]);
                return 2;
            }
            if (!CaughtUp(x, static_cast<xcb_window_t>(window), within)) {
                std::fprintf(stderr, "%s: no answer for window %s\n", argv[0], argv[i]);
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
