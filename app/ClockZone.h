// The zone the face shows: TIMEZONE's when the zone files have it, else the
// system's; the date tip's text in it; and the face's time now, the
// system's clock read in it unless a source of its own was given.
#pragma once

#include "FaceGeometry.h"
#include "ZoneTime.h"

#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class ClockZone {
public:
    using TimeSource = std::function<FaceTime()>;

    // The face's time from `source`; none: the system's clock in the zone.
    explicit ClockZone(TimeSource source = {}) : source_(std::move(source)) {}
    FaceTime Now() const { return source_ ? source_() : FaceTimeAt(zone_, std::chrono::system_clock::now()); }
    // The system's clock: the face of a later second can be composed now.
    bool SystemsClock() const { return !source_; }

    // Reads the zone files again for `name` (TIMEZONE; empty: the
    // system's): the files the zone came from, to be watched. An unknown
    // name is said once on stderr.
    std::vector<std::string> Choose(const std::string& name);
    // A name changed: an unknown one is said again.
    void ReportUnknownAgain() { unknownReported_ = false; }
    const TimeZone& Zone() const { return zone_; }
    // Date, time and, when TIMEZONE is in use, its name.
    QString DateTipText(std::chrono::system_clock::time_point moment) const;

private:
    TimeSource source_;
    TimeZone zone_;
    bool named_ = false;  // zone_ is TIMEZONE's
    std::string name_;
    bool unknownReported_ = false;
};
