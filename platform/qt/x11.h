// The X11 connection under Qt's xcb platform, for the requests Qt has no API for.
#pragma once

#include <xcb/xcb.h>

// Null on any other platform (offscreen, Wayland).
xcb_connection_t* X11Connection();

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name);
