// A pointer for a headless wlroots compositor (sway), whose seat has no
// pointer without an input device: the desktop tests press, move and release
// with it through zwlr_virtual_pointer_v1. Commands come from the arguments,
// or one a line from standard input when there are none:
//   move-to X Y          the pointer to X Y in the output's coordinates
//   press left|right     a button down
//   release              the button last pressed up
//   click left|right     down and up in one frame, no time between them
// Each is one frame; "ok" is printed once the compositor has taken it, so a
// test can wait for what it does before the next. Prints "ready" once the
// seat has its pointer: until then the compositor drops the events.
//   virtual_pointer [COMMAND ARGS]...   (WAYLAND_DISPLAY names the compositor)
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    uint32_t managerVersion = 0;
    uint32_t capabilities = 0;
    int32_t width = 0, height = 0;  // the output's current mode
};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g->seat) {
        g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !g->output) {
        g->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g->managerVersion = std::min<uint32_t>(version, 2);
        g->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, g->managerVersion));
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

void Capabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<Globals*>(data)->capabilities = capabilities;
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat{Capabilities, SeatName};

void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* g = static_cast<Globals*>(data);
    g->width = width;
    g->height = height;
}
void Done(void*, wl_output*) {}
void Scale(void*, wl_output*, int32_t) {}
void OutputName(void*, wl_output*, const char*) {}
const wl_output_listener kOutput{Geometry, Mode, Done, Scale, OutputName, OutputName};

uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

class Pointer {
public:
    Pointer(wl_display* display, zwlr_virtual_pointer_v1* pointer, const Globals& g)
        : display_(display), pointer_(pointer), g_(g) {}

    // False for a command it does not know, or one the compositor refused.
    bool Run(const std::vector<std::string>& words) {
        if (words.empty()) return true;
        const std::string& verb = words[0];
        if (verb == "move-to" && words.size() == 3) {
            long x = 0, y = 0;
            if (!Number(words[1], g_.width, x) || !Number(words[2], g_.height, y)) return false;
            zwlr_virtual_pointer_v1_motion_absolute(pointer_, NowMs(), static_cast<uint32_t>(x),
                                                    static_cast<uint32_t>(y), static_cast<uint32_t>(g_.width),
                                                    static_cast<uint32_t>(g_.height));
        } else if ((verb == "press" || verb == "click") && words.size() == 2) {
            uint32_t button = 0;
            if (words[1] == "left") button = BTN_LEFT;
            else if (words[1] == "right") button = BTN_RIGHT;
            else return false;
            zwlr_virtual_pointer_v1_button(pointer_, NowMs(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            if (verb == "click")
                zwlr_virtual_pointer_v1_button(pointer_, NowMs(), button, WL_POINTER_BUTTON_STATE_RELEASED);
            else pressed_ = button;
        } else if (verb == "release" && words.size() == 1 && pressed_) {
            zwlr_virtual_pointer_v1_button(pointer_, NowMs(), pressed_, WL_POINTER_BUTTON_STATE_RELEASED);
            pressed_ = 0;
        } else {
            return false;
        }
        zwlr_virtual_pointer_v1_frame(pointer_);
        return wl_display_roundtrip(display_) >= 0;
    }

private:
    // A coordinate on the output: [0, extent).
    static bool Number(const std::string& text, int32_t extent, long& value) {
        char* end = nullptr;
        value = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0' && value >= 0 && value < extent;
    }

    wl_display* display_;
    zwlr_virtual_pointer_v1* pointer_;
    const Globals& g_;
    uint32_t pressed_ = 0;
};

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &g);
    wl_display_roundtrip(display);
    if (!g.manager || !g.seat || !g.output) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointer, seat or output\n");
        return 1;
    }
    wl_seat_add_listener(g.seat, &kSeat, &g);
    wl_output_add_listener(g.output, &kOutput, &g);
    wl_display_roundtrip(display);
    if (g.width <= 0 || g.height <= 0) {
        std::fprintf(stderr, "virtual_pointer: the output has no mode\n");
        return 1;
    }
    // Tied to the output, the absolute motion's extent is that output's.
    zwlr_virtual_pointer_v1* device =
        g.managerVersion >= 2
            ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(g.manager, g.seat, g.output)
            : zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.manager, g.seat);
    // The seat announces the new device as a capability; a few seconds at most.
    const uint32_t deadline = NowMs() + 10000;
    while (!(g.capabilities & WL_SEAT_CAPABILITY_POINTER)) {
        if (wl_display_roundtrip(display) < 0 || NowMs() > deadline) {
            std::fprintf(stderr, "virtual_pointer: the seat never got the pointer\n");
            return 1;
        }
    }
    std::puts("ready");
    std::fflush(stdout);

    Pointer pointer(display, device, g);
    auto run = [&](const std::vector<std::string>& words) {
        if (!pointer.Run(words)) {
            std::fprintf(stderr, "virtual_pointer: cannot do \"%s\"\n", words.empty() ? "" : words[0].c_str());
            return false;
        }
        std::puts("ok");
        std::fflush(stdout);
        return true;
    };
    int status = 0;
    if (argc > 1) {
        // Arguments: commands one after another, each verb with its operands.
        std::vector<std::string> words;
        auto flush = [&] {
            if (!words.empty() && !run(words)) status = 2;
            words.clear();
        };
        for (int i = 1; i < argc && status == 0; ++i) {
            const std::string word = argv[i];
            if (word == "move-to" || word == "press" || word == "release" || word == "click") flush();
            words.push_back(word);
        }
        if (status == 0) flush();
    } else {
        for (std::string line; status == 0 && std::getline(std::cin, line);)
            if (!run(Words(line))) status = 2;
    }
    zwlr_virtual_pointer_v1_destroy(device);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
