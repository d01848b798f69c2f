// A session that ends, or a kill, closes the clock as its menu's "終了" does,
// so the settings of this session reach the INI file instead of being lost.
// And it ends the clock within a second whatever the clock is doing: every
// change of settings is written when it is made, so the close that writes
// them once more may be cut short when it cannot run.
#pragma once

#include <chrono>

class QWidget;

// How long a close that a signal asked for may take before the process ends
// without it.
inline constexpr std::chrono::milliseconds kTerminationGrace{1000};

// Turns SIGTERM, SIGINT and SIGHUP into a close of `window`, delivered by the
// event loop (nothing else is safe inside a signal handler). Until then they
// end the process as they do any other.
void CloseOnTerminationSignals(QWidget& window);

// The first of those signals that the clock catches ends the process `grace`
// later, with status 128 + the signal, unless the close has ended it by then:
// the main thread may be busy (a picture loading), waiting for a stalled X
// server, and never come to its loop.
// Once, before CloseOnTerminationSignals.
void EndSoonAfterTerminationSignals(std::chrono::milliseconds grace);
