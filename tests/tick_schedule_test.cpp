/*
 * Checks the arithmetic behind the clock's timers: how long to wait until the face next changes,
 * how far a time lies into its second, when to set an alarm behind a wake, and what value a
 * timerfd gets. The tests pass fixed times to the functions, so no real clock or timer is
 * involved. The tables are looped over with EXPECT_EQ, so a failing row prints its text and the
 * later rows still run.
 */
#include "TickSchedule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono;

namespace {

// A whole second, so the remainders expected below come only from the offsets added to it.
const WallTime kSomeSecond = WallTime(seconds(1'800'000'000));

TEST(TickSchedule, WakesJustAfterTheFaceNextChanges) {
    using Kind = NextChange::Kind;
    struct Case {
        const char* what;
        int msIntoSecond;
        NextChange change;
        int wait;
    };
    for (const Case& c : {
             // Waits run from msIntoSecond to 5 ms past the change: 1000 - 500 + 5 = 505. Eight
             // frames are 125 ms apart, so at 125 the target is 250 and the wait 130. Nine seconds
             // on, from 999, is 9000 - 999 + 5 = 8006.
             Case{"a tick at the whole second waits for the next one", 0, {}, 1005},
             Case{"a tick mid-second", 500, {}, 505},
             Case{"a tick just before the second still waits past it", 999, {}, 6},
             Case{"a time the clock cannot have is taken as the second's start", -20, {}, 1005},
             Case{"and one past the second as its last millisecond", 1500, {}, 6},
             Case{"a sweep's next frame", 0, {Kind::SweepFrame, 8}, 130},
             Case{"a sweep on a frame's own moment waits for the next frame", 125, {Kind::SweepFrame, 8}, 130},
             Case{"a sweep's last frame ends at the whole second", 990, {Kind::SweepFrame, 8}, 15},
             Case{"a sweep of no frames ticks once a second", 400, {Kind::SweepFrame, 0}, 605},
             Case{"a hand that moves nine seconds on", 0, {Kind::HandMove, 1, 9}, 9005},
             Case{"counted from the start of this second", 999, {Kind::HandMove, 1, 9}, 8006},
             Case{"a hand change no time away is a second away", 300, {Kind::HandMove, 1, 0}, 705},
         })
        EXPECT_EQ(MsecToWake(c.msIntoSecond, c.change), c.wait) << c.what;
}

TEST(TickSchedule, MillisecondsIntoTheSecondAndTheTimerWait) {
    EXPECT_EQ(MsIntoSecond(kSomeSecond), 0);
    EXPECT_EQ(MsIntoSecond(kSomeSecond + microseconds(999'999)), 999) << "cut, not rounded";
    // Rounding must go down here: cutting -1 ms towards zero would give -1, outside 0 to 999.
    EXPECT_EQ(MsIntoSecond(WallTime(milliseconds(-1))), 999) << "before the epoch";
    struct Case {
        const char* what;
        WallTime at;
        int wait;
    };
    for (const Case& c : {
             // Rounding goes up here, so a wait in whole milliseconds does not end before the
             // moment.
             Case{"a whole minute", kSomeSecond + minutes(1), 60000},
             Case{"a fraction of a millisecond waits the whole one", kSomeSecond + microseconds(1001), 2},
             Case{"now", kSomeSecond, 0},
             Case{"a time gone by", kSomeSecond - seconds(3), 0},
         })
        EXPECT_EQ(MsecUntil(c.at, kSomeSecond), c.wait) << c.what;
    EXPECT_EQ(ShownAt(kSomeSecond), kSomeSecond + kTickMargin) << "a queued tick shows as a timed one";
}

TEST(TickSchedule, RealtimeAlarmIsSetForEachWakeOrForLongSpans) {
    const WallTime wake = kSomeSecond + milliseconds(1005);
    struct Case {
        const char* what;
        WallTime armedUntil;
        bool spanned;
        std::optional<WallTime> alarm;
    };
    for (const Case& c : {
             // Without spans, the alarm follows the wake even though armedUntil lies an hour
             // later. With spans, an armedUntil at or after wake + kWakeGrace needs no new alarm.
             Case{"each wake its own alarm, a grace after it", wake + hours(1), false, wake + kWakeGrace},
             Case{"a span still covers the wake", wake + kWakeGrace + seconds(1), true, std::nullopt},
             Case{"a span that ends at the wake's grace covers it", wake + kWakeGrace, true, std::nullopt},
             Case{"a span that falls short is set anew", wake, true, wake + kWakeGrace + kAlarmSpan},
             Case{"the first span", WallTime{}, true, wake + kWakeGrace + kAlarmSpan},
         })
        EXPECT_EQ(AlarmFor(wake, c.armedUntil, c.spanned), c.alarm) << c.what;
}

TEST(TickSchedule, TimerfdValueIsNeverTheZeroThatDisarms) {
    struct Case {
        const char* what;
        nanoseconds since;
        time_t wholeSeconds;
        long restNanoseconds;
    };
    for (const Case& c : {
             // timerfd_settime takes an it_value of all zeros as disarm, so a wait of zero or less
             // becomes 1 ns.
             Case{"no wait fires at once", nanoseconds(0), 0, 1},
             Case{"nor does a wait below zero disarm", milliseconds(-5), 0, 1},
             Case{"a deadline before the epoch", -seconds(10), 0, 1},
             Case{"a second and a half", milliseconds(1500), 1, 500'000'000},
             Case{"whole seconds", seconds(2), 2, 0},
             Case{"a deadline", kSomeSecond.time_since_epoch() + milliseconds(5), 1'800'000'000, 5'000'000},
         }) {
        const timespec value = TimerfdValue(c.since);
        EXPECT_EQ(value.tv_sec, c.wholeSeconds) << c.what;
        EXPECT_EQ(value.tv_nsec, c.restNanoseconds) << c.what;
    }
}

}  // namespace
