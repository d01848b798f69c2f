/*
 * Turns UTC moments into local dates and clock readings, using zone files or POSIX rule texts.
 * Parsing fills a TimeZone with an ascending table of transitions, the kinds of local time they
 * lead to, and an optional yearly rule for times past the table. Lookups go through KindAt, which
 * picks between table and rule; offsets, abbreviations, local dates and the search for the next
 * change all rest on it. KindAt indexes without range checks, so the parsers must refuse
 * inconsistent input with nullopt. ResolveSystemZone tries a file, then a rule, and ends with UTC.
 */
#include "ZoneTime.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {

using namespace std::chrono;

constexpr std::int64_t kDay = 86400;
// A zone file is a few KiB; anything far larger is not one.
constexpr std::size_t kMaxZoneFileBytes = 512 * 1024;
// Offsets of real zones stay within a day; the format allows no more.
constexpr std::int64_t kMaxOffset = 25 * 3600;
// glibc's rule for a daylight zone that names no dates: the US rules.
constexpr std::string_view kDefaultDaylightDates = ",M3.2.0,M11.1.0";

// A bounds-checked reader of the file's big-endian fields.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    // Written as a subtraction so that a huge n cannot wrap round. It relies on pos_ never passing
    // the end of the data.
    bool Has(std::uint64_t n) const { return n <= data_.size() - pos_; }
    std::uint64_t Left() const { return data_.size() - pos_; }
    // Neither this nor Byte and Skip check the range: the caller must first have asked Has about
    // the whole stretch.
    std::int64_t Signed(int width) {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v = v << 8 | static_cast<unsigned char>(data_[pos_++]);
        // Four-byte fields are signed, so they go through a 32-bit type: FF FF FF FF becomes -1,
        // not 4294967295.
        if (width == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return static_cast<std::int64_t>(v);
    }
    std::uint8_t Byte() { return static_cast<unsigned char>(data_[pos_++]); }
    std::string_view Take(std::size_t n) {
        const std::string_view s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    void Skip(std::uint64_t n) { pos_ += n; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

struct Header {
    char version = 0;
    std::uint32_t isutcnt = 0, isstdcnt = 0, leapcnt = 0, timecnt = 0, typecnt = 0, charcnt = 0;
};

std::optional<Header> ReadHeader(Bytes& in) {
    // 44 bytes is the whole header: 4 of magic, 1 of version, 15 skipped and six counts of 4. This
    // one test covers all the reads below.
    if (!in.Has(44) || in.Take(4) != "TZif") return std::nullopt;
    Header h;
    h.version = static_cast<char>(in.Byte());
    in.Skip(15);
    // The counts are stored in just this order, so the list must not be rearranged.
    for (std::uint32_t* count : {&h.isutcnt, &h.isstdcnt, &h.leapcnt, &h.timecnt, &h.typecnt, &h.charcnt})
        *count = static_cast<std::uint32_t>(in.Signed(4));
    return h;
}

// The bytes of a data block with times of `timeBytes` each.
std::uint64_t BlockSize(const Header& h, int timeBytes) {
    // Summed in 64 bits, because the counts come straight from the file and could overflow 32.
    // With 2 transitions of 4-byte times, 2 types and 8 name bytes it is 2*5 + 2*6 + 8 = 30.
    return std::uint64_t{h.timecnt} * (timeBytes + 1) + std::uint64_t{h.typecnt} * 6 + h.charcnt +
           std::uint64_t{h.leapcnt} * (timeBytes + 4) + h.isstdcnt + h.isutcnt;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysOf(int year, int month, int day) {
    return sys_days(std::chrono::year(year) / month / day).time_since_epoch().count();
}

bool IsLeap(int year) { return std::chrono::year(year).is_leap(); }

// Floor division: the day of a negative second is the one before.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A rule's pieces, read from the front of `s`.
bool ReadName(std::string_view& s, std::string& name) {
    if (!s.empty() && s.front() == '<') {
        const std::size_t close = s.find('>');
        // A quoted name may hold digits and signs but needs three characters between the brackets:
        // in "<+0545>" the closing one is at 6 and the name is "+0545".
        if (close == std::string_view::npos || close < 4) return false;
        name = std::string(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
        return true;
    }
    std::size_t n = 0;
    while (n < s.size() && ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z'))) ++n;
    // An unquoted name ends at the first character that is not a letter, so "EST5EDT" gives "EST"
    // and leaves "5EDT" for the offset.
    if (n < 3) return false;
    name = std::string(s.substr(0, n));
    s.remove_prefix(n);
    return true;
}

// Stops after maxDigits, which keeps value far from overflowing. Further digits stay in s, where
// the next check meets them; no digit at all is a failure.
bool ReadNumber(std::string_view& s, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    while (n < static_cast<int>(s.size()) && n < maxDigits && s[n] >= '0' && s[n] <= '9') value = value * 10 + (s[n++] - '0');
    if (n == 0) return false;
    s.remove_prefix(n);
    return true;
}

// [+-]hh[:mm[:ss]] in seconds, hours up to maxHours.
bool ReadClock(std::string_view& s, int maxHours, int& seconds) {
    int sign = 1;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        sign = s.front() == '-' ? -1 : 1;
        s.remove_prefix(1);
    }
    int h = 0, m = 0, sec = 0;
    if (!ReadNumber(s, 3, h) || h > maxHours) return false;
    if (!s.empty() && s.front() == ':') {
        s.remove_prefix(1);
        if (!ReadNumber(s, 2, m) || m > 59) return false;
        if (!s.empty() && s.front() == ':') {
            s.remove_prefix(1);
            if (!ReadNumber(s, 2, sec) || sec > 59) return false;
        }
    }
    // The sign covers the minutes and seconds too: "-5:45" is -(18000 + 2700) = -20700.
    seconds = sign * (h * 3600 + m * 60 + sec);
    return true;
}

}  // namespace

// One kind with no table and no rule: KindAt then falls through to kinds_.front(), so kinds_ must
// never be empty.
TimeZone::TimeZone() { kinds_.push_back({0, false, "UTC"}); }

bool TimeZone::ReadChange(std::string_view& s, YearlyChange& change) {
    using Form = YearlyChange::Form;
    if (s.empty() || s.front() != ',') return false;
    s.remove_prefix(1);
    if (!s.empty() && s.front() == 'M') {
        s.remove_prefix(1);
        change.form = Form::MonthWeekDay;
        if (!ReadNumber(s, 2, change.month) || change.month < 1 || change.month > 12) return false;
        if (s.empty() || s.front() != '.') return false;
        s.remove_prefix(1);
        if (!ReadNumber(s, 1, change.week) || change.week < 1 || change.week > 5) return false;
        if (s.empty() || s.front() != '.') return false;
        s.remove_prefix(1);
        if (!ReadNumber(s, 1, change.day) || change.day > 6) return false;
    } else if (!s.empty() && s.front() == 'J') {
        s.remove_prefix(1);
        change.form = Form::JulianNoLeap;
        if (!ReadNumber(s, 3, change.day) || change.day < 1 || change.day > 365) return false;
    } else {
        // A bare number counts from 0 and includes 29 February, so 365 is the last day of a leap
        // year; the J form above runs from 1 to 365.
        change.form = Form::ZeroBasedDay;
        if (!ReadNumber(s, 3, change.day) || change.day > 365) return false;
    }
    change.time = 7200;
    if (!s.empty() && s.front() == '/') {
        s.remove_prefix(1);
        // RFC 8536 extends the time to -167..167 hours.
        if (!ReadClock(s, 167, change.time)) return false;
    }
    return true;
}

std::optional<TimeZone::Rule> TimeZone::ParseRule(std::string_view s) {
    Rule rule;
    int offset = 0;
    // POSIX offsets count west of Greenwich; ours east.
    if (!ReadName(s, rule.standard.abbreviation) || !ReadClock(s, 24, offset)) return std::nullopt;
    // "EST5" reads as 18000 and is stored as -18000; "<+0545>-5:45" reads as -20700 and is stored
    // as 20700.
    rule.standard.offset = -offset;
    if (s.empty()) return rule;
    // Daylight time is one hour ahead of standard unless the text gives its own offset: "EST5EDT"
    // gets -14400.
    Kind daylight{rule.standard.offset + 3600, true, {}};
    if (!ReadName(s, daylight.abbreviation)) return std::nullopt;
    if (!s.empty() && s.front() != ',') {
        if (!ReadClock(s, 24, offset)) return std::nullopt;
        daylight.offset = -offset;
    }
    rule.daylight = daylight;
    std::string_view dates = s.empty() ? kDefaultDaylightDates : s;
    // Both dates must be there and nothing may follow them, so a rule with trailing text is
    // refused as a whole.
    if (!ReadChange(dates, rule.start) || !ReadChange(dates, rule.end) || !dates.empty())
        return std::nullopt;
    return rule;
}

// The rule must have a daylight kind, which is dereferenced below. The start can be later in the
// year than the end, as in southern zones.
std::pair<std::int64_t, std::int64_t> TimeZone::ChangesInYear(const Rule& rule, int year) {
    auto localDay = [&](const YearlyChange& c) -> std::int64_t {
        const std::int64_t jan1 = DaysOf(year, 1, 1);
        switch (c.form) {
        case YearlyChange::Form::JulianNoLeap:
            // Day 60 is 1 March in every year: 29 February is never counted.
            return jan1 + c.day - 1 + (IsLeap(year) && c.day >= 60 ? 1 : 0);
        case YearlyChange::Form::ZeroBasedDay:
            return jan1 + c.day;
        case YearlyChange::Form::MonthWeekDay: {
            const std::int64_t first = DaysOf(year, c.month, 1);
            // 1970-01-01 was a Thursday (4).
            const int firstWeekday = static_cast<int>(((first % 7) + 7 + 4) % 7);
            // M3.2.0 in 2024: 1 March is a Friday (5), so the first Sunday is (0 - 5 + 7) % 7 = 2
            // days on, and the second is 7 more, 10 March.
            std::int64_t day = first + (c.day - firstWeekday + 7) % 7 + 7 * (c.week - 1);
            // M10.5.0 in 2024 first lands on 3 November, past this limit, and is moved back to 27
            // October.
            const std::int64_t nextMonth = c.month == 12 ? DaysOf(year + 1, 1, 1) : DaysOf(year, c.month + 1, 1);
            while (day >= nextMonth) day -= 7;  // week 5: the last such day
            return day;
        }
        }
        return jan1;
    };
    // Daylight time starts at a standard-time clock reading and ends at a daylight one.
    const std::int64_t start = localDay(rule.start) * kDay + rule.start.time - rule.standard.offset;
    // With "EST5EDT,M3.2.0,M11.1.0" in 2024, the start at 02:00 is 07:00 UTC, but the end at 02:00
    // is 06:00 UTC, because the clock then still shows daylight time.
    const std::int64_t end = localDay(rule.end) * kDay + rule.end.time - rule.daylight->offset;
    return {start, end};
}

std::optional<TimeZone> TimeZone::FromPosixRule(std::string_view text) {
    std::optional<Rule> rule = ParseRule(text);
    if (!rule) return std::nullopt;
    TimeZone zone;
    // Copied before the rule is moved from. With no transitions KindAt goes by the rule at every
    // moment, and this entry keeps kinds_ from being empty.
    zone.kinds_ = {rule->standard};
    zone.rule_ = std::move(rule);
    return zone;
}

std::optional<TimeZone> TimeZone::FromTzif(std::string_view data) {
    Bytes in(data);
    std::optional<Header> h = ReadHeader(in);
    if (!h) return std::nullopt;
    int timeBytes = 4;
    if (h->version >= '2') {
        // The first block has 32-bit times only; the second repeats it with 64-bit ones.
        const std::uint64_t first = BlockSize(*h, 4);
        if (!in.Has(first)) return std::nullopt;
        in.Skip(first);
        h = ReadHeader(in);
        if (!h) return std::nullopt;
        timeBytes = 8;
    }
    // The last test covers every read up to the footer, so the loops below need no range checks.
    // More than 256 types could not be addressed, as a transition names its type in one byte.
    if (h->typecnt == 0 || h->typecnt > 256 || h->charcnt == 0 || (h->isstdcnt != 0 && h->isstdcnt != h->typecnt) ||
        (h->isutcnt != 0 && h->isutcnt != h->typecnt) || !in.Has(BlockSize(*h, timeBytes)))
        return std::nullopt;

    TimeZone zone;
    zone.transitions_.reserve(h->timecnt);
    for (std::uint32_t i = 0; i < h->timecnt; ++i) {
        const std::int64_t t = in.Signed(timeBytes);
        // KindAt searches the table by bisection, so times must strictly ascend; an equal pair is
        // refused too.
        if (!zone.transitions_.empty() && t <= zone.transitions_.back()) return std::nullopt;
        zone.transitions_.push_back(t);
    }
    zone.kindAfter_.reserve(h->timecnt);
    for (std::uint32_t i = 0; i < h->timecnt; ++i) {
        const std::uint8_t kind = in.Byte();
        // KindAt later uses this index into kinds_ unchecked.
        if (kind >= h->typecnt) return std::nullopt;
        zone.kindAfter_.push_back(kind);
    }
    struct Raw {
        std::int64_t offset;
        bool dst;
        std::uint8_t name;
    };
    // The names come after all the type records, so each record's name index is kept here until
    // they can be looked up.
    std::vector<Raw> raw;
    for (std::uint32_t i = 0; i < h->typecnt; ++i) {
        const std::int64_t offset = in.Signed(4);
        const std::uint8_t dst = in.Byte();
        const std::uint8_t name = in.Byte();
        if (offset < -kMaxOffset || offset > kMaxOffset || dst > 1 || name >= h->charcnt) return std::nullopt;
        raw.push_back({offset, dst == 1, name});
    }
    const std::string_view names = in.Take(h->charcnt);
    // Drops the UTC entry made by the constructor; left in place, it would shift every index in
    // kindAfter_ by one.
    zone.kinds_.clear();
    for (const Raw& r : raw) {
        // Names are ended by a zero byte and found by position: in "LMT", zero, "EST", zero, index
        // 4 gives "EST". An index into the middle of a name gives its tail.
        const std::string_view from = names.substr(r.name);
        zone.kinds_.push_back({static_cast<int>(r.offset), r.dst, std::string(from.substr(0, from.find('\0')))});
    }
    // Leap seconds and the standard/UT indicators do not change local time.
    in.Skip(std::uint64_t{h->leapcnt} * (timeBytes + 4) + h->isstdcnt + h->isutcnt);

    if (timeBytes == 8) {
        // The footer: a newline, a POSIX rule for the times after the table, a newline.
        const std::string_view footer = in.Take(in.Left());
        // Two newlines with nothing between are valid and mean no rule; the last transition's kind
        // then holds from there on.
        if (footer.size() < 2 || footer.front() != '\n') return std::nullopt;
        const std::size_t close = footer.find('\n', 1);
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view text = footer.substr(1, close - 1);
        if (!text.empty()) {
            zone.rule_ = ParseRule(text);
            // A rule that cannot be parsed spoils the whole file, rather than leaving a zone that
            // goes wrong after its table ends.
            if (!zone.rule_) return std::nullopt;
        }
    }
    return zone;
}

const TimeZone::Kind& TimeZone::KindAt(std::int64_t utc) const {
    // The rule holds only after the table; before the table, the first kind.
    const bool byRule = rule_ && (transitions_.empty() || utc > transitions_.back());
    if (!byRule) {
        // Finds the first transition later than utc, so the entry before it is in force. At the
        // very second of a transition the new kind already holds.
        const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
        if (after == transitions_.begin()) return kinds_.front();
        return kinds_[kindAfter_[static_cast<std::size_t>(after - transitions_.begin() - 1)]];
    }
    const Rule& rule = *rule_;
    if (!rule.daylight) return rule.standard;
    // The year is that of the local standard date: at an offset of -18000, 02:00 UTC on 1 January
    // still belongs to the old year.
    const std::int64_t localDays = FloorDiv(utc + rule.standard.offset, kDay);
    const int year = static_cast<int>(year_month_day(sys_days(days(localDays))).year());
    const auto [start, end] = ChangesInYear(rule, year);
    // The start second is already daylight time and the end second is not. When the start is later
    // than the end, daylight time is all of the year outside the stretch from end to start.
    const bool inDaylight = start < end ? (utc >= start && utc < end) : !(utc >= end && utc < start);
    return inDaylight ? *rule.daylight : rule.standard;
}

int TimeZone::OffsetAt(std::int64_t utc) const { return KindAt(utc).offset; }

std::string TimeZone::AbbreviationAt(std::int64_t utc) const { return KindAt(utc).abbreviation; }

std::optional<std::int64_t> TimeZone::NextChangeAfter(std::int64_t utc) const {
    const int now = OffsetAt(utc);
    const auto after = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
    // Transitions that change only the abbreviation or the daylight flag are passed over, since
    // only a new offset counts as a change.
    for (auto t = after; t != transitions_.end(); ++t)
        if (OffsetAt(*t) != now) return *t;
    if (!rule_ || !rule_->daylight) return std::nullopt;
    const int year = static_cast<int>(year_month_day(sys_days(days(FloorDiv(utc, kDay)))).year());
    std::optional<std::int64_t> next;
    // The nearest change may lie in the next year, and the UTC year can differ from the local one,
    // so three years are tried and the earliest fitting second is kept.
    for (int y = year - 1; y <= year + 1; ++y) {
        const auto [start, end] = ChangesInYear(*rule_, y);
        for (const std::int64_t t : {start, end}) {
            const bool pastTable = transitions_.empty() || t > transitions_.back();
            // The offsets on both sides are compared because a rule's start and end can fall on
            // the same second, as in a zone with daylight time all year, and then nothing changes.
            if (t > utc && pastTable && (!next || t < *next) && OffsetAt(t) != OffsetAt(t - 1)) next = t;
        }
    }
    return next;
}

LocalDateTime TimeZone::ToLocal(system_clock::time_point moment) const {
    const std::int64_t ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
    const std::int64_t utc = FloorDiv(ms, 1000);
    const Kind& kind = KindAt(utc);
    const std::int64_t local = utc + kind.offset;
    // Rounded down, so that intoDay is 0 to 86399 for dates before 1970 as well.
    const std::int64_t day = FloorDiv(local, kDay);
    const std::int64_t intoDay = local - day * kDay;
    const year_month_day date{sys_days(days(day))};
    LocalDateTime t;
    t.year = static_cast<int>(date.year());
    t.month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.day = static_cast<int>(static_cast<unsigned>(date.day()));
    t.hour = static_cast<int>(intoDay / 3600);
    t.minute = static_cast<int>(intoDay / 60 % 60);
    t.second = static_cast<int>(intoDay % 60);
    // Since utc was rounded down, this is 0 to 999 even before 1970: -1 ms gives second -1 and 999
    // here.
    t.millisecond = static_cast<int>(ms - utc * 1000);
    t.utcOffset = kind.offset;
    t.abbreviation = kind.abbreviation;
    return t;
}

FaceTime FaceTimeAt(const TimeZone& zone, system_clock::time_point moment) {
    const LocalDateTime t = zone.ToLocal(moment);
    return {t.hour, t.minute, t.second, t.millisecond};
}

bool IsZoneName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
    std::size_t partStart = 0;
    // Runs one step past the end so that the last part gets the same test as those before a '/'.
    // The length must be compared before name[i] is read.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            const std::string_view part = name.substr(partStart, i - partStart);
            if (part.empty() || part == "." || part == "..") return false;
            partStart = i + 1;
            continue;
        }
        const char c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '+' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string ZoneFolder(const char* tzdir) {
    if (tzdir && tzdir[0] == '/') return tzdir;
    return "/usr/share/zoneinfo";
}

std::optional<TimeZone> LoadZoneFile(const std::string& path) {
    struct stat info{};
    // stat follows links, so a linked zone file is accepted. Other kinds of file are turned away
    // before opening, since opening a named pipe could wait forever.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // One byte more than the limit is asked for, so a file that is too large shows itself by
    // filling the buffer. For shorter files the read stops early and gcount gives the true size.
    std::string bytes(kMaxZoneFileBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    if (got > kMaxZoneFileBytes) return std::nullopt;
    bytes.resize(got);
    return TimeZone::FromTzif(bytes);
}

std::optional<TimeZone> LoadNamedZone(std::string_view name, const std::string& zoneFolder) {
    // The name becomes part of a path, and this check keeps it from climbing out of zoneFolder
    // with "..".
    if (!IsZoneName(name)) return std::nullopt;
    return LoadZoneFile(zoneFolder + "/" + std::string(name));
}

SystemZone ResolveSystemZone(const char* tz, const std::string& zoneFolder, const std::string& localtimeFile) {
    if (!tz) {
        if (std::optional<TimeZone> zone = LoadZoneFile(localtimeFile)) return {std::move(*zone), localtimeFile};
        // A missing /etc/localtime is UTC; watching it shows when it comes.
        return {TimeZone(), localtimeFile};
    }
    std::string_view tzValue = tz;
    // Set but empty means UTC, unlike unset, which means the localtime file.
    if (tzValue.empty()) return {TimeZone(), {}};
    if (tzValue.front() == ':') tzValue.remove_prefix(1);
    // "EST5EDT" also passes as a zone name, so a file of that name is tried before the rule.
    // "EST5EDT,M3.2.0,M11.1.0" has commas, so file stays empty and only the rule is tried.
    const std::string file = !tzValue.empty() && tzValue.front() == '/' ? std::string(tzValue)
                             : IsZoneName(tzValue)                   ? zoneFolder + "/" + std::string(tzValue)
                                                                  : std::string();
    if (!file.empty())
        if (std::optional<TimeZone> zone = LoadZoneFile(file)) return {std::move(*zone), file};
    // A rule comes from no file, so the name to watch is left empty.
    if (std::optional<TimeZone> zone = TimeZone::FromPosixRule(tzValue)) return {std::move(*zone), {}};
    // Neither a file nor a rule: UTC, as the C library takes it; a file
    // that appears later is picked up.
    return {TimeZone(), file};
}
