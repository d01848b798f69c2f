// When the clock wakes, worked out from a time read once: the wait until
// just after the face next changes, and the realtime alarm that catches a
// wake the monotonic timer slept through (a suspend, the clock being set).
// No Qt here.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

using WallTime = std::chrono::system_clock::time_point;

// A tick shows this long after its moment begins, so that it never reads
// the second just ending.
inline constexpr std::chrono::milliseconds kTickMargin{5};
// How late the monotonic tick may be before the realtime alarm takes over.
inline constexpr std::chrono::milliseconds kWakeGrace{1000};
// How far past a wake the realtime alarm reaches when it is set seldom.
inline constexpr std::chrono::minutes kAlarmSpan{1};

// What the face waits for.
struct NextChange {
    enum class Kind {
        Second,      // a ticking second hand
        SweepFrame,  // the next of `frames` frames a second
        HandMove,    // the hour or minute hand, `seconds` after this second began
    };
    Kind kind = Kind::Second;
    int frames = 1;
    int seconds = 1;
};

// Milliseconds into its second (0 to 999, before the epoch too).
int MsIntoSecond(WallTime moment);

// Milliseconds from `msIntoSecond` until just after the change.
int MsecToWake(int msIntoSecond, NextChange change);

// When the frame of the second beginning at `second` is due on the screen.
WallTime ShownAt(WallTime second);

// What a timer waits from `now` for `at`: rounded up, so that it is never
// early, and never below zero.
int MsecUntil(WallTime at, WallTime now);

// The realtime alarm for a wake due at `wakeAt`, kWakeGrace after it; null
// keeps the alarm armed for `armedUntil`. Set `spanned` where arming the
// alarm costs more than the wake (the clock that sends its ticks to the X
// server itself): an alarm that already covers the wake stays, and a new
// one reaches kAlarmSpan further. Setting the clock or a resume cancels it however far ahead it is.
std::optional<WallTime> AlarmFor(WallTime wakeAt, WallTime armedUntil, bool spanned);

// A timerfd value for `since` (a wait, or a deadline's time since the
// epoch). Zero would disarm the timer: what is not past zero is 1 ns,
// which fires at once.
timespec TimerfdValue(std::chrono::nanoseconds since);
