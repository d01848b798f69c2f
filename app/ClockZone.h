// The zone the face shows: TIMEZONE's when the zone files have it, else the
// system's; and the date tip's text in it.
#pragma once

#include "ZoneTime.h"

#include <QString>

#include <chrono>
#include <string>
#include <vector>

class ClockZone {
public:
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
    TimeZone zone_;
    bool named_ = false;  // zone_ is TIMEZONE's
    std::string name_;
    bool unknownReported_ = false;
};
