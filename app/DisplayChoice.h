// Which display the clock runs on, decided before QApplication exists.
#pragma once

#include "CommandLine.h"

// The clock shapes, places and keeps its window off the taskbar through X11.
// On a Wayland session Qt 6 would pick its Wayland plugin, where a client can
// do none of these; XWayland serves the clock as an X server does. The user's
// own choice of platform wins. False, after one line on standard error, when
// no X server answers.
bool ChooseX11(const CommandLine& command);
