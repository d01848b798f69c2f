// The X11 connection under Qt's xcb platform, for the requests Qt has no API for.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

// A reply that xcb allocated for the caller, freed with free() as xcb asks;
// null when the request failed.
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// Null on any other platform (offscreen, Wayland).
xcb_connection_t* X11Connection();

// The display Qt connects to: the one -display names, else $DISPLAY. A
// connection of the program's own goes to the same server.
void RememberX11Display(const std::string& display);
std::string X11DisplayName();

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name);

// Why no X server can be reached at `display` (null: $DISPLAY), in words for
// the user; empty when one answers. Asked before QApplication, which aborts
// the process without a display.
std::string X11DisplayProblem(const char* display);
