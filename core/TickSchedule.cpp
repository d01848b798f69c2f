/*
 * Works on times the caller hands in; no clock is read and nothing is kept between calls. A moment
 * becomes milliseconds into its second, from which the wait for the next change follows; deadlines
 * become timer waits, alarm times and timerfd values.
 */
#include "TickSchedule.h"

#include "FaceGeometry.h"

#include <algorithm>
#include <limits>

using namespace std::chrono;

int MsIntoSecond(WallTime moment) {
    // Floor rounds towards the past, so 1 ms before the epoch gives 999, not -1.
    const milliseconds since = floor<milliseconds>(moment.time_since_epoch());
    return static_cast<int>((since - floor<seconds>(since)).count());
}

int MsecToWake(int msIntoSecond, NextChange change) {
    msIntoSecond = std::clamp(msIntoSecond, 0, 999);
    int wait = 1000 - msIntoSecond;
    switch (change.kind) {
    case NextChange::Kind::Second: break;
    case NextChange::Kind::SweepFrame: wait = MsecToNextSweepFrame(msIntoSecond, change.frames); break;
    case NextChange::Kind::HandMove: wait = std::max(change.seconds, 1) * 1000 - msIntoSecond; break;
    }
    return wait + static_cast<int>(kTickMargin.count());
}

WallTime ShownAt(WallTime second) { return second + kTickMargin; }

int MsecUntil(WallTime at, WallTime now) {
    const milliseconds wait = ceil<milliseconds>(at - now);
    return static_cast<int>(std::clamp<milliseconds::rep>(wait.count(), 0, std::numeric_limits<int>::max()));
}

std::optional<WallTime> AlarmFor(WallTime wakeAt, WallTime armedUntil, bool spanned) {
    const WallTime wakeBy = wakeAt + kWakeGrace;
    if (!spanned) return wakeBy;
    // Spanned, a wake at 10 s arms the alarm for 71 s; wakes due up to 70 s then leave it alone.
    if (wakeBy <= armedUntil) return std::nullopt;
    return wakeBy + kAlarmSpan;
}

timespec TimerfdValue(nanoseconds since) {
    if (since <= nanoseconds::zero()) since = nanoseconds(1);
    timespec value{};
    value.tv_sec = static_cast<time_t>(duration_cast<seconds>(since).count());
    value.tv_nsec = static_cast<long>((since % seconds(1)).count());
    return value;
}
