// Ticks handed to the X server ahead of their time. Each tick's changed
// pixels go into a pixmap of their own, and the server copies them to the
// window once its SERVERTIME counter reaches the tick's moment (the SYNC
// extension's Await). The clock then wakes once a minute instead of once a
// second: waking a process costs more than all a tick's drawing.
//
// The waits block the connection they are sent on, so the queue has a
// connection of its own; Qt's stays free. A queue that is no longer right
// (the window was painted another way, the settings or the time changed) is
// cancelled through Qt's connection: its copies then draw nothing and its
// waits end at once.
#pragma once

#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <QImage>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The system counter of this name in a ListSystemCounters reply (whose
// `length` words of entries follow it in memory); 0 when there is none.
xcb_sync_counter_t SystemCounterNamed(const xcb_sync_list_system_counters_reply_t& reply, std::string_view name);

// The slowest round trip whose middle stands for the moment the server read
// its clock: the reading lies somewhere within it, so the middle is off by
// at most half of it. 8 ms keeps a queued tick within 4 ms of its moment,
// and with the counter's millisecond inside the 5 ms the clock gives its
// ticks past their second, so none shows before its second. A local server
// answers in a tenth of a millisecond; one held by another client's grab
// or descheduled takes seconds.
inline constexpr std::chrono::milliseconds kSlowestCalibration{8};

// Server milliseconds less steady-clock milliseconds, from a reading of the
// server's clock asked for at `sent` and answered at `answered`; nullopt
// when that round trip was slower than kSlowestCalibration.
std::optional<std::int64_t> ServerTimeOffset(std::int64_t serverMs, std::chrono::steady_clock::time_point sent,
                                             std::chrono::steady_clock::time_point answered);

class X11TickQueue {
public:
    using Moment = std::chrono::steady_clock::time_point;

    // Null when the server has no SYNC extension with a SERVERTIME counter,
    // or the second connection cannot be made. `main` is Qt's connection.
    static std::unique_ptr<X11TickQueue> Open(xcb_connection_t* main, const std::string& display);
    ~X11TickQueue();
    X11TickQueue(const X11TickQueue&) = delete;
    X11TickQueue& operator=(const X11TickQueue&) = delete;

    // Starts a new queue for this window, cancelling one still pending.
    // False when the window cannot take one (another depth, a server of the
    // other byte order, a lost connection) or the server answers too slowly
    // to be told the ticks' moments (a stall, a server under load): the
    // caller ticks as before, and a later Begin tries again.
    bool Begin(xcb_window_t window);
    // These areas of the frame reach the window at `due`; a moment already
    // past shows at once.
    bool Add(Moment due, const QImage& frame, const std::vector<QRect>& areas);
    // Sends the waits and copies of everything added since Begin.
    void Commit();
    // Whatever is still queued draws nothing. Returns once the server has
    // taken the cancel, so what Qt sends next lands after it. Only while no
    // tick is being queued.
    void Cancel();
    // Copies may still be waiting in the server, the last of them until this moment.
    bool Pending() const { return pending_; }
    Moment PendingUntil() const { return lastDue_; }

private:
    X11TickQueue(xcb_connection_t* main, xcb_connection_t* own) : main_(main), own_(own) {}
    bool Prepare(xcb_window_t window);
    bool CalibrateServerTime();

    struct Copy {
        std::int16_t pixmapTop;
        QRect to;
    };
    struct Tick {
        std::int64_t serverMs;
        xcb_pixmap_t pixmap;
        std::size_t firstCopy, endCopy;
    };

    xcb_connection_t* main_;
    xcb_connection_t* own_;
    xcb_sync_counter_t serverTime_ = 0;
    xcb_sync_counter_t cancelled_ = 0;  // set to 1 to end every wait
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_gcontext_t gc_ = 0;  // its clip is emptied to cancel
    std::uint8_t depth_ = 0;
    bool usable_ = false;
    bool pending_ = false;
    Moment lastDue_{};
    // Server milliseconds minus steady-clock milliseconds, measured at Begin.
    std::int64_t serverOffsetMs_ = 0;
    // After a server too slow to calibrate, Begin tries again no sooner than
    // this, and waits twice as long after each further failure.
    Moment calibrateAfter_{};
    std::chrono::seconds calibrationBackoff_{0};
    std::vector<Tick> ticks_;
    std::vector<Copy> copies_;
    std::vector<std::uint8_t> rows_;  // scratch for PutImage, kept between queues
};
