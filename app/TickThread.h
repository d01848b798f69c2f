// The clock's tick on a thread of its own, run only while Qt's main loop
// sleeps in its poll. Waking the main loop once a second costs more than all
// the drawing: GLib's and Qt's dispatch, timers and the widget repaint touch
// far more memory than a tick needs. The main thread holds the lock below
// whenever it is not in that poll, so a tick sees the window's state exactly
// as a QTimer's slot would, and nothing else in the program needs a lock.
#pragma once

#include "unique_fd.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TickThread {
public:
    // The thread, asleep until Arm; null when the main loop is not GLib's
    // (Qt's usual one on Linux) and the clock ticks from a QTimer. Only on
    // the main thread.
    static std::unique_ptr<TickThread> Start(std::function<void()> tick);
    ~TickThread();
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    // The tick runs once, `msec` from now; again only once armed again.
    void Arm(int msec);

private:
    explicit TickThread(std::function<void()> tick);
    void Run();

    std::function<void()> tick_;
    platform::UniqueFd timerFd_;
    platform::UniqueFd stopFd_;
    bool stopping_ = false;  // under the main loop's lock
    std::thread thread_;
};
