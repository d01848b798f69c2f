/*
 * Finds the X connection Qt uses, keeps the display name for connections made beside it, and
 * checks that a display answers before Qt is started. A remembered name takes precedence over
 * $DISPLAY.
 */
#include "x11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

// Null as well before the application object exists, so callers have to test the result.
xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {
std::string& RememberedDisplay() {
    static std::string display;
    return display;
}
}  // namespace

void RememberX11Display(const std::string& display) { RememberedDisplay() = display; }

std::string X11DisplayName() {
    if (!RememberedDisplay().empty()) return RememberedDisplay();
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

std::string X11DisplayProblem(const char* display) {
    const char* name = display && *display ? display : std::getenv("DISPLAY");
    if (!name || !*name)
        return "no X display (DISPLAY is not set); the clock needs an X server, or XWayland on a Wayland session";
    xcb_connection_t* c = xcb_connect(name, nullptr);
    // xcb_connect returns an object even on failure, so the error is asked for separately and the
    // disconnect below is due in both cases.
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    if (failed) return std::string("cannot connect to the X display ") + name;
    return {};
}

// Waits for a round trip. The 0 asks the server to create the atom if it does not exist yet.
xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
