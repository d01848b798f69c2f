// What the start leaves until the clock's face is on the screen: the icon's
// pictures, and the answer to a later start on the settings file (which
// waits in the socket's queue meanwhile). A start-up recovery's first box,
// which shows the icon, comes before the face and finishes the start too.
#pragma once

#include "RunningClock.h"

class TForm1;

// Sets the clock's StartupRecovery; before the clock is shown.
void FinishStartAfterFirstFrame(TForm1& clock, UniqueFd listener);
