// Time zones read from the system's zone files (TZif, RFC 8536), without
// Qt and without the C library's one global zone: each clock converts the
// same moment into a zone of its own, and a test can hand in any moment.
// libstdc++ 12 has no std::chrono::locate_zone, and switching the global
// zone (setenv TZ, tzset) from a program with threads is a race.
#pragma once

#include "FaceGeometry.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;  // month and day from 1
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffset = 0;         // seconds east of UTC
    std::string abbreviation;  // "JST", "CEST", "+0545"
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class TimeZone {
public:
    // Coordinated Universal Time.
    TimeZone();

    // A zone file's bytes; nullopt when they are not a whole, consistent TZif file.
    static std::optional<TimeZone> FromTzif(std::string_view bytes);
    // A POSIX TZ rule such as "EST5EDT,M3.2.0,M11.1.0" or "<+0545>-5:45";
    // nullopt when it is not one.
    static std::optional<TimeZone> FromPosixRule(std::string_view rule);

    // Seconds east of UTC, and the zone's abbreviation, at a UTC second.
    int OffsetAt(std::int64_t utc) const;
    std::string AbbreviationAt(std::int64_t utc) const;
    // The first UTC second after `utc` at which the offset changes, if any.
    std::optional<std::int64_t> NextChangeAfter(std::int64_t utc) const;

    LocalDateTime ToLocal(std::chrono::system_clock::time_point moment) const;

private:
    struct Kind {
        int offset = 0;
        bool dst = false;
        std::string abbreviation;
    };
    // A yearly change of the POSIX rule: a day of the year and a local time.
    struct YearlyChange {
        enum class Form { JulianNoLeap, ZeroBasedDay, MonthWeekDay } form = Form::MonthWeekDay;
        int day = 0, week = 0, month = 0;  // as the form uses them
        int time = 7200;                   // seconds after local midnight, may be negative
    };
    struct Rule {
        Kind standard;
        std::optional<Kind> daylight;
        YearlyChange start, end;
    };
    static std::optional<Rule> ParseRule(std::string_view text);
    static bool ReadChange(std::string_view& text, YearlyChange& change);
    // The UTC seconds at which daylight time starts and ends in a year.
    static std::pair<std::int64_t, std::int64_t> ChangesInYear(const Rule& rule, int year);
    const Kind& KindAt(std::int64_t utc) const;

    std::vector<std::int64_t> transitions_;  // UTC seconds, ascending
    std::vector<std::uint8_t> kindAfter_;    // index into kinds_ per transition
    std::vector<Kind> kinds_;                // kinds_[0]: before the first transition
    std::optional<Rule> rule_;               // after the last transition
};

// The clock's face time of a moment in a zone.
FaceTime FaceTimeAt(const TimeZone& zone, std::chrono::system_clock::time_point moment);

// True for a name such as "Asia/Tokyo" or "Etc/GMT+9": letters, digits,
// '_', '-', '+', separated by '/', no empty, "." or ".." part, no leading '/'.
bool IsZoneName(std::string_view name);

// The folder of the zone files: $TZDIR when set to an absolute path, else
// /usr/share/zoneinfo.
std::string ZoneFolder(const char* tzdir);

// Reads a zone file of at most a few hundred KiB; nullopt when it cannot be
// read or is not a zone file.
std::optional<TimeZone> LoadZoneFile(const std::string& path);

// A named IANA zone from the zone folder; nullopt for an unknown or
// malformed name.
std::optional<TimeZone> LoadNamedZone(std::string_view name, const std::string& zoneFolder);

// The system's zone as the C library takes it from TZ: unset, the file
// /etc/localtime (or localtimeFile); empty, UTC; ":FILE" or "NAME", a zone
// file (absolute, or in the zone folder) or else a POSIX rule. `file` is the
// zone file it came from, to be watched for changes; empty for a rule or UTC.
struct SystemZone {
    TimeZone zone;
    std::string file;
};
SystemZone ResolveSystemZone(const char* tz, const std::string& zoneFolder,
                             const std::string& localtimeFile = "/etc/localtime");
