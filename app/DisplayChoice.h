// Which display the clock runs on, and how it sends its pictures there,
// decided before QApplication exists.
#pragma once

#include "CommandLine.h"

// The clock shapes, places and keeps its window off the taskbar through X11.
// On a Wayland session Qt 6 would pick its Wayland plugin, where a client can
// do none of these; XWayland serves the clock as an X server does. The user's
// own choice of platform wins. False, after one line on standard error, when
// no X server answers.
bool ChooseX11(const CommandLine& command);

// A tick sends a few thousand pixels. Through shared memory, Qt's X11
// backend waits for the server to release the segment before each paint, a
// round trip and two thread switches a second that cost more than the plain
// request. The user's own setting (QT_XCB_NO_MITSHM) wins.
void SendImagesWithoutSharedMemory();
