// Tells the clock when the time it shows has jumped: the system clock was
// set (an NTP step, a manual change, a resume from suspend), or a zone file
// it reads was replaced or rewritten (timedatectl set-timezone relinks
// /etc/localtime; a tzdata upgrade rewrites the zone files). The tick's own
// timer runs on the monotonic clock and would see none of these.
#pragma once

#include "unique_fd.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;

class TimeJumps : public QObject {
public:
    enum class Jump { Clock, ZoneFile };

    TimeJumps(QObject* parent, std::function<void(Jump)> jumped);
    ~TimeJumps() override;

    // Watches these files, and the files their links lead to, for being
    // replaced, rewritten or removed; the last call's files replace the others.
    void WatchFiles(const std::vector<std::string>& files);
    // The clock means to wake by this time: a realtime alarm also fires then,
    // so that a wake the monotonic timer slept through (a suspend) is not lost.
    void ExpectWakeBy(std::chrono::system_clock::time_point deadline);
    // The clock means to wake at `wakeAt`: the alarm moves only as AlarmFor
    // says, and with `spanned` reaches past the wake (see AlarmFor).
    void ExpectWakeAt(std::chrono::system_clock::time_point wakeAt, bool spanned);

private:
    void ClockFired();
    void FilesChanged();

    std::function<void(Jump)> jumped_;
    platform::UniqueFd clockFd_;
    platform::UniqueFd filesFd_;
    QSocketNotifier* clockNotifier_ = nullptr;
    QSocketNotifier* filesNotifier_ = nullptr;
    struct Watch {
        int descriptor;
        std::string name;  // in the watched folder
    };
    std::vector<Watch> watches_;
    std::vector<std::filesystem::path> watched_;
    std::chrono::system_clock::time_point deadline_{};
};
