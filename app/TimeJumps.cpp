#include "TimeJumps.h"

#include "TickSchedule.h"

#include <QSocketNotifier>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// A replaced link or file arrives by rename or creation; one rewritten in
// place by a close after writing; one removed leaves UTC until it returns.
constexpr std::uint32_t kFileEvents =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB;

}  // namespace

TimeJumps::TimeJumps(QObject* parent, std::function<void(Jump)> jumped)
    : QObject(parent), jumped_(std::move(jumped)) {
    clockFd_.Reset(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (clockFd_) {
        clockNotifier_ = new QSocketNotifier(clockFd_.Get(), QSocketNotifier::Read, this);
        connect(clockNotifier_, &QSocketNotifier::activated, this, &TimeJumps::ClockFired);
    }
    filesFd_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (filesFd_) {
        filesNotifier_ = new QSocketNotifier(filesFd_.Get(), QSocketNotifier::Read, this);
        connect(filesNotifier_, &QSocketNotifier::activated, this, &TimeJumps::FilesChanged);
    }
}

TimeJumps::~TimeJumps() {
    // The notifiers go before the descriptors they watch, which the members close.
    delete clockNotifier_;
    delete filesNotifier_;
}

void TimeJumps::ExpectWakeBy(std::chrono::system_clock::time_point deadline) {
    if (!clockFd_) return;
    deadline_ = deadline;
    itimerspec alarm{};
    alarm.it_value = TimerfdValue(deadline.time_since_epoch());
    // Cancelled whenever the realtime clock is set, however far.
    timerfd_settime(clockFd_.Get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &alarm, nullptr);
}

void TimeJumps::ExpectWakeAt(std::chrono::system_clock::time_point wakeAt, bool spanned) {
    if (const std::optional<WallTime> alarm = AlarmFor(wakeAt, deadline_, spanned)) ExpectWakeBy(*alarm);
}

void TimeJumps::ClockFired() {
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(clockFd_.Get(), &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN) return;
    // Set again at once: a cancelled alarm stays silent until it is.
    ExpectWakeBy(deadline_);
    jumped_(Jump::Clock);
}

void TimeJumps::WatchFiles(const std::vector<std::string>& files) {
    if (!filesFd_) return;
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    for (const std::string& file : files) {
        if (file.empty()) continue;
        paths.emplace_back(file);
        // /etc/localtime is a link into the zone folder, whose file a
        // tzdata upgrade replaces.
        std::error_code error;
        const fs::path target = fs::canonical(file, error);
        if (!error && target != fs::path(file)) paths.push_back(target);
    }
    if (paths == watched_) return;
    watched_ = paths;
    // Removed watches report IN_IGNORED, which is no longer ours then.
    for (const Watch& w : watches_) inotify_rm_watch(filesFd_.Get(), w.descriptor);
    watches_.clear();
    for (const fs::path& file : paths) {
        if (!file.has_filename() || !file.has_parent_path()) continue;
        const int descriptor = inotify_add_watch(filesFd_.Get(), file.parent_path().c_str(), kFileEvents | IN_ONLYDIR);
        if (descriptor >= 0) watches_.push_back({descriptor, file.filename().string()});
    }
}

void TimeJumps::FilesChanged() {
    alignas(inotify_event) char buffer[4096];
    bool ours = false;
    for (;;) {
        const ssize_t got = ::read(filesFd_.Get(), buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (at + size > got) break;
            const std::string name = event->len ? std::string(event->name) : std::string();
            for (const Watch& w : watches_) {
                // A folder that went takes its watch with it.
                if (w.descriptor == event->wd && (w.name == name || (event->mask & IN_IGNORED))) ours = true;
            }
            at += size;
        }
    }
    if (ours) jumped_(Jump::ZoneFile);
}
