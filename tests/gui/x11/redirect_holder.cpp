// Stands for a window manager in the moment it starts: it takes the root's
// redirect, so map and configure requests of other clients come to it, and
// carries none of them out. When it ends, what it took is lost, as with a
// window manager that dropped them. Prints "ready" once it holds the
// redirect and "map request" for each map it swallows.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "redirect_holder: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::fprintf(stderr, "redirect_holder: another window manager holds the redirect\n");
        std::free(error);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_MAP_REQUEST) {
            std::printf("map request\n");
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}
