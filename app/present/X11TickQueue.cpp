#include "X11TickQueue.h"

#include "x11.h"
#include "X11Put.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

xcb_sync_int64_t SyncValue(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    return {static_cast<std::int32_t>(bits >> 32), static_cast<std::uint32_t>(bits & 0xFFFFFFFFu)};
}

std::int64_t FromSyncValue(xcb_sync_int64_t value) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(value.hi)) << 32) |
                                     value.lo);
}

std::int64_t SteadyMs(X11TickQueue::Moment moment) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

bool HasSync(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(c, &xcb_sync_id);
    return sync && sync->present;
}

// A round trip slowed by a moment's scheduling is followed at once by a
// fast one; a server that stays slow is left alone for a while.
constexpr int kCalibrationAttempts = 3;
constexpr std::chrono::seconds kLongestCalibrationBackoff{32};

}  // namespace

std::optional<std::int64_t> ServerTimeOffset(std::int64_t serverMs, std::chrono::steady_clock::time_point sent,
                                             std::chrono::steady_clock::time_point answered) {
    if (answered < sent || answered - sent > kSlowestCalibration) return std::nullopt;
    return serverMs - SteadyMs(sent + (answered - sent) / 2);
}

// Read from the reply's bytes: xcb's iterator over system counters steps over
// each entry's padding wrongly, and the names after the first come out
// shifted. Each entry is a counter, a resolution, a name's length and the
// name, padded to four bytes.
xcb_sync_counter_t SystemCounterNamed(const xcb_sync_list_system_counters_reply_t& reply, std::string_view name) {
    const auto* entry = reinterpret_cast<const std::uint8_t*>(&reply + 1);
    const std::uint8_t* const end = entry + std::size_t{reply.length} * 4;
    constexpr std::size_t kEntryHeader = 14;
    for (std::uint32_t i = 0; i < reply.counters_len && static_cast<std::size_t>(end - entry) >= kEntryHeader; ++i) {
        std::uint32_t counter;
        std::uint16_t nameLength;
        std::memcpy(&counter, entry, sizeof counter);
        std::memcpy(&nameLength, entry + 12, sizeof nameLength);
        if (static_cast<std::size_t>(end - entry) - kEntryHeader < nameLength) break;
        if (nameLength == name.size() && std::memcmp(entry + kEntryHeader, name.data(), name.size()) == 0)
            return counter;
        const std::size_t step = (kEntryHeader + nameLength + 3) & ~std::size_t{3};
        if (static_cast<std::size_t>(end - entry) < step) break;
        entry += step;
    }
    return 0;
}

std::unique_ptr<X11TickQueue> X11TickQueue::Open(xcb_connection_t* main, const std::string& display) {
    if (!main || xcb_connection_has_error(main) || !HasSync(main)) return nullptr;
    std::unique_ptr<X11TickQueue> queue(
        new X11TickQueue(main, xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr)));
    xcb_connection_t* own = queue->own_;
    if (xcb_connection_has_error(own) || !HasSync(own)) return nullptr;
    const XcbReply<xcb_sync_initialize_reply_t> version(xcb_sync_initialize_reply(
        own, xcb_sync_initialize(own, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
    if (!version) return nullptr;
    const XcbReply<xcb_sync_list_system_counters_reply_t> counters(
        xcb_sync_list_system_counters_reply(own, xcb_sync_list_system_counters(own), nullptr));
    if (!counters) return nullptr;
    queue->serverTime_ = SystemCounterNamed(*counters, "SERVERTIME");
    if (!queue->serverTime_) return nullptr;
    queue->cancelled_ = xcb_generate_id(own);
    xcb_sync_create_counter(own, queue->cancelled_, SyncValue(0));
    return queue;
}

X11TickQueue::~X11TickQueue() {
    Cancel();
    // The server frees the pixmaps, the GC and the counter with the connection.
    xcb_disconnect(own_);
}

bool X11TickQueue::Prepare(xcb_window_t window) {
    if (window == window_) return usable_;
    window_ = window;
    if (gc_) xcb_free_gc(own_, gc_);
    gc_ = ImageGcFor(own_, window, depth_);
    usable_ = gc_ != 0;
    return usable_;
}

bool X11TickQueue::CalibrateServerTime() {
    // Both clocks are read around one round trip; its middle is when the
    // server read its own. The first round trip also waits for the last
    // queue's copies, which a stalled server draws at once when it goes on:
    // once it is answered nothing of that queue is left to show late.
    for (int attempt = 0; attempt < kCalibrationAttempts; ++attempt) {
        const Moment before = std::chrono::steady_clock::now();
        const XcbReply<xcb_sync_query_counter_reply_t> reply(
            xcb_sync_query_counter_reply(own_, xcb_sync_query_counter(own_, serverTime_), nullptr));
        const Moment after = std::chrono::steady_clock::now();
        if (!reply) return false;
        pending_ = false;
        if (const std::optional<std::int64_t> offset =
                ServerTimeOffset(FromSyncValue(reply->counter_value), before, after)) {
            serverOffsetMs_ = *offset;
            calibrationBackoff_ = std::chrono::seconds(0);
            return true;
        }
    }
    calibrationBackoff_ = std::clamp(calibrationBackoff_ * 2, std::chrono::seconds(1), kLongestCalibrationBackoff);
    calibrateAfter_ = std::chrono::steady_clock::now() + calibrationBackoff_;
    return false;
}

bool X11TickQueue::Begin(xcb_window_t window) {
    // Pixmaps of a queue that was never sent.
    for (const Tick& tick : ticks_) xcb_free_pixmap(own_, tick.pixmap);
    ticks_.clear();
    copies_.clear();
    if (pending_ && lastDue_ > std::chrono::steady_clock::now()) return false;  // not cancelled: it would block
    if (xcb_connection_has_error(own_) || window == XCB_WINDOW_NONE) return false;
    if (std::chrono::steady_clock::now() < calibrateAfter_) return false;
    // Errors of copies to a window that has gone since, and the like.
    while (xcb_generic_event_t* event = xcb_poll_for_event(own_)) std::free(event);
    if (!Prepare(window)) return false;
    const std::uint32_t noClip = XCB_NONE;
    xcb_change_gc(own_, gc_, XCB_GC_CLIP_MASK, &noClip);
    xcb_sync_set_counter(own_, cancelled_, SyncValue(0));
    if (!CalibrateServerTime()) return false;
    pending_ = false;
    return true;
}

bool X11TickQueue::Add(Moment due, const QImage& frame, const std::vector<QRect>& areas) {
    if (!usable_ || xcb_connection_has_error(own_)) return false;
    const QImage::Format format = frame.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    int width = 0, height = 0;
    for (const QRect& area : areas) {
        const QRect sent = area & frame.rect();
        if (sent.isEmpty()) continue;
        width = std::max(width, sent.width());
        height += sent.height();
    }
    if (height == 0) return true;
    constexpr int kLargest = std::numeric_limits<std::int16_t>::max();
    if (width > kLargest || height > kLargest) return false;
    const xcb_pixmap_t pixmap = xcb_generate_id(own_);
    xcb_create_pixmap(own_, depth_, pixmap, window_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height));
    Tick tick{SteadyMs(due) + serverOffsetMs_, pixmap, copies_.size(), 0};
    int top = 0;
    for (const QRect& area : areas) {
        const QRect sent = area & frame.rect();
        if (sent.isEmpty()) continue;
        if (!PutImageArea(own_, pixmap, gc_, depth_, frame, sent, QPoint(0, top), rows_)) {
            xcb_free_pixmap(own_, pixmap);
            return false;
        }
        copies_.push_back({static_cast<std::int16_t>(top), sent});
        top += sent.height();
    }
    tick.endCopy = copies_.size();
    ticks_.push_back(tick);
    lastDue_ = due;
    return true;
}

void X11TickQueue::Commit() {
    if (ticks_.empty()) return;
    // No CounterNotify events: the waits only hold the copies back.
    const xcb_sync_int64_t never = SyncValue(std::numeric_limits<std::int64_t>::max());
    for (const Tick& tick : ticks_) {
        const xcb_sync_waitcondition_t conditions[2] = {
            {{serverTime_, XCB_SYNC_VALUETYPE_ABSOLUTE, SyncValue(tick.serverMs), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON},
             never},
            {{cancelled_, XCB_SYNC_VALUETYPE_ABSOLUTE, SyncValue(1), XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON}, never}};
        xcb_sync_await(own_, 2, conditions);
        for (std::size_t i = tick.firstCopy; i < tick.endCopy; ++i) {
            const Copy& copy = copies_[i];
            xcb_copy_area(own_, tick.pixmap, window_, gc_, 0, copy.pixmapTop, static_cast<std::int16_t>(copy.to.x()),
                          static_cast<std::int16_t>(copy.to.y()), static_cast<std::uint16_t>(copy.to.width()),
                          static_cast<std::uint16_t>(copy.to.height()));
        }
        xcb_free_pixmap(own_, tick.pixmap);
    }
    xcb_flush(own_);
    ticks_.clear();
    copies_.clear();
    pending_ = true;
}

void X11TickQueue::Cancel() {
    if (!pending_) return;
    pending_ = false;
    // A lost connection took its copies with it.
    if (!gc_ || xcb_connection_has_error(own_) || xcb_connection_has_error(main_)) return;
    xcb_set_clip_rectangles(main_, XCB_CLIP_ORDERING_UNSORTED, gc_, 0, 0, 0, nullptr);
    xcb_sync_set_counter(main_, cancelled_, SyncValue(1));
    const XcbReply<xcb_get_input_focus_reply_t> processed(
        xcb_get_input_focus_reply(main_, xcb_get_input_focus(main_), nullptr));
}
