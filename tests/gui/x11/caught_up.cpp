// Waits until the window manager and the clients of the windows named have
// each handled everything sent before (CaughtUp in desktop.h), for the
// shell tests:  caught_up WINDOW...
// Exit status 0 once they all have, 1 when one did not answer in time.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WINDOW...\n", argv[0]);
        return 2;
    }
    try {
        XProbe x;
        for (int i = 1; i < argc; ++i) {
            char* end = nullptr;
            const unsigned long window = std::strtoul(argv[i], &end, 0);
            if (!end || *end || window == 0 || window > 0xFFFFFFFFul) {
                std::fprintf(stderr, "%s: not a window: %s\n", argv[0], argv[i]);
                return 2;
            }
            if (!CaughtUp(x, static_cast<xcb_window_t>(window), 30s)) {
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
