// One clock per settings file, on the program's side: the file is claimed
// before the application object and the window exist, and the clock answers
// later starts on its file by coming forward.
#pragma once

#include "RunningClock.h"

#include <string>

class QWidget;
class TForm1;

struct SettingsFileClaim {
    bool run = true;     // false: this start is over, with exitStatus
    int exitStatus = 0;
    UniqueFd lock;       // held for the life of the process
    UniqueFd listener;   // for AnswerLaterStarts
};

// Claims the settings file in use (`settingsPath`, as ChooseSettingsFile gave
// it). When a clock already runs on it, that clock is asked to come forward
// and this start says so on standard error and is over: status 0, or 1 when
// the running clock did not answer.
SettingsFileClaim ClaimSettingsFile(const std::string& settingsPath);

// The clock answers later starts through `listener`: in the normal or the top
// place it comes to the front; kept below the other windows, it stays there
// and flashes its face.
void AnswerLaterStarts(TForm1& clock, UniqueFd listener);

// A brief, soft blink of the window's face in the highlight colour.
void FlashFace(QWidget& window);
