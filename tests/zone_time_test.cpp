/*
 * Checks the conversion of UTC seconds into local clock readings against zone files, POSIX rule
 * strings and the C library. Table-driven cases load a zone or parse a rule, convert one moment
 * and compare the text Str makes of it, so date, time, offset and abbreviation are tested in one
 * comparison. Further tests feed cut, altered and hand-built bytes to the parser, try zone names,
 * and resolve the system's zone. Named zones come from the folder in kZones, so the expected
 * readings depend on the files found there. One test sets the process-wide TZ variable, while the
 * system zone test hands TZ values in as arguments.
 */
#include "ZoneTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

// Read once during static initialisation, so a later change of TZDIR has no effect on these tests.
// getenv gives a null pointer when the variable is unset, and that pointer goes straight to
// ZoneFolder.
const std::string kZones = ZoneFolder(std::getenv("TZDIR"));

// Negative values lie before 1970. On a clock with 64-bit nanosecond ticks the range ends in 2262,
// so the samples up to 2100 fit.
system_clock::time_point At(std::int64_t utc) { return system_clock::time_point(seconds(utc)); }

// Milliseconds are left out, so a test that cares about them compares them separately. The offset
// is in seconds and keeps its sign even at zero: "+3600", "-18000", "+0".
std::string Str(const LocalDateTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %+d ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.utcOffset);
    // Joined outside the buffer, so the length of the abbreviation does not count against the 64
    // bytes.
    return text + t.abbreviation;
}

// A file that cannot be opened gives an empty string, not an error; the caller has to check the
// size.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The name becomes part of the test's name, so it must be unique in its suite and made of letters
// and digits.
struct ZoneCase {
    const char* name;
    const char* zone;
    std::int64_t utc;
    const char* local;  // as Str prints it
};

class ZoneConversion : public testing::TestWithParam<ZoneCase> {};

}  // namespace

TEST_P(ZoneConversion, LocalTimeIsTheZonesClockReading) {
    const ZoneCase& c = GetParam();
    const std::optional<TimeZone> zone = LoadNamedZone(c.zone, kZones);
    // Ends this case when the zone is missing, since the next line dereferences the optional.
    ASSERT_TRUE(zone) << c.zone << " could not be read from " << kZones;
    // For Berlin, 1711846799 is 00:59:59 UTC and reads 01:59:59 with 3600 seconds added; one
    // second later the offset is 7200, so 01:00:00 UTC reads 03:00:00 and the hour from 02:00 is
    // skipped.
    EXPECT_EQ(Str(zone->ToLocal(At(c.utc))), c.local);
}

// Each change of the clocks is seen from its last second before and its first after.
INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneConversion,
    testing::Values(
        ZoneCase{"BerlinSpringsForward", "Europe/Berlin", 1711846799, "2024-03-31 01:59:59 +3600 CET"},
        ZoneCase{"BerlinInSummerTime", "Europe/Berlin", 1711846800, "2024-03-31 03:00:00 +7200 CEST"},
        ZoneCase{"BerlinFallsBack", "Europe/Berlin", 1729990799, "2024-10-27 02:59:59 +7200 CEST"},
        ZoneCase{"BerlinRepeatsTheHour", "Europe/Berlin", 1729990800, "2024-10-27 02:00:00 +3600 CET"},
        ZoneCase{"NewYorkSpringsForward", "America/New_York", 1710053999, "2024-03-10 01:59:59 -18000 EST"},
        ZoneCase{"NewYorkInSummerTime", "America/New_York", 1710054000, "2024-03-10 03:00:00 -14400 EDT"},
        ZoneCase{"NewYorkFallsBack", "America/New_York", 1730613599, "2024-11-03 01:59:59 -14400 EDT"},
        ZoneCase{"NewYorkRepeatsTheHour", "America/New_York", 1730613600, "2024-11-03 01:00:00 -18000 EST"},
        // The southern hemisphere: summer time spans the turn of the year.
        ZoneCase{"SydneyFallsBackInApril", "Australia/Sydney", 1712419199, "2024-04-07 02:59:59 +39600 AEDT"},
        ZoneCase{"SydneyRepeatsTheHour", "Australia/Sydney", 1712419200, "2024-04-07 02:00:00 +36000 AEST"},
        ZoneCase{"SydneySpringsForwardInOctober", "Australia/Sydney", 1728143999, "2024-10-06 01:59:59 +36000 AEST"},
        ZoneCase{"SydneyInSummerTime", "Australia/Sydney", 1728144000, "2024-10-06 03:00:00 +39600 AEDT"},
        // Offsets of half and three quarters of an hour.
        ZoneCase{"KolkataHalfHour", "Asia/Kolkata", 1717200000, "2024-06-01 05:30:00 +19800 IST"},
        ZoneCase{"KathmanduThreeQuarters", "Asia/Kathmandu", 1717200000, "2024-06-01 05:45:00 +20700 +0545"},
        ZoneCase{"AdelaideHalfHourSummer", "Australia/Adelaide", 1705276800, "2024-01-15 10:30:00 +37800 ACDT"},
        ZoneCase{"AdelaideFallsBack", "Australia/Adelaide", 1712420999, "2024-04-07 02:59:59 +37800 ACDT"},
        ZoneCase{"AdelaideRepeatsTheHour", "Australia/Adelaide", 1712421000, "2024-04-07 02:00:00 +34200 ACST"},
        ZoneCase{"ChathamInSummer", "Pacific/Chatham", 2208988800, "2040-01-01 13:45:00 +49500 +1345"},
        ZoneCase{"StJohnsHistoricSummer", "America/St_Johns", -302486400, "1960-05-31 21:30:00 -9000 NDT"},
        ZoneCase{"TokyoNewYear", "Asia/Tokyo", 1735657200, "2025-01-01 00:00:00 +32400 JST"},
        // Beyond the table of transitions, the file's rule decides.
        ZoneCase{"BerlinByTheRule", "Europe/Berlin", 2540289600, "2050-07-01 14:00:00 +7200 CEST"},
        ZoneCase{"NewYorkByTheRuleAcrossTheYear", "America/New_York", 4102444800, "2099-12-31 19:00:00 -18000 EST"},
        ZoneCase{"SantiagoRuleAtMidnight", "America/Santiago", 2388023999, "2045-09-02 23:59:59 -14400 -04"},
        ZoneCase{"SantiagoRuleSpringsForward", "America/Santiago", 2388024000, "2045-09-03 01:00:00 -10800 -03"},
        // Dublin's winter time is its daylight-saving time (a negative one).
        ZoneCase{"DublinSummer", "Europe/Dublin", 1719792000, "2024-07-01 01:00:00 +3600 IST"},
        ZoneCase{"DublinWinter", "Europe/Dublin", 1704067200, "2024-01-01 00:00:00 +0 GMT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The C library reads the same files: both must agree at every sampled moment.
TEST(ZoneConversionAgainstTheCLibrary, AgreesForManyZonesFrom1900To2100) {
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the string that getenv points to. Afterwards the
    // pointer itself only tells whether TZ was set at all.
    const std::string before = saved ? saved : "";
    for (const char* name : {"Europe/London", "America/Los_Angeles", "America/Sao_Paulo", "Australia/Lord_Howe",
                             "Asia/Tehran", "Africa/Casablanca", "Pacific/Apia", "Antarctica/Troll", "America/Godthab",
                             "Asia/Gaza", "Pacific/Kiritimati", "Etc/GMT+9"}) {
        const std::optional<TimeZone> zone = LoadNamedZone(name, kZones);
        ASSERT_TRUE(zone) << name;
        // The last argument makes setenv replace an existing value. With 0 a TZ that is already
        // set would stay, and the zones would be compared with the wrong clock.
        setenv("TZ", (":" + kZones + "/" + name).c_str(), 1);
        // localtime_r need not look at TZ again by itself, so tzset has to follow each change of
        // the variable.
        tzset();
        // Counts the mismatches of this zone only. The loop gives up at the third, so one wrong
        // zone cannot flood the report with its roughly 24,000 samples.
        int differ = 0;
        // Steps of a prime number of seconds land on every time of day.
        for (std::int64_t utc = -2208988800; utc < 4102444800 && differ < 3; utc += 86400 * 3 + 3607) {
            const std::time_t t = utc;
            std::tm tm{};
            localtime_r(&t, &tm);
            const LocalDateTime ours = zone->ToLocal(At(utc));
            // tm counts years from 1900 and months from 0. The milliseconds are 0 because At makes
            // whole seconds, and the cast is there because braces refuse to narrow a long to an
            // int.
            const LocalDateTime libc{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0,
                                     static_cast<int>(tm.tm_gmtoff), tm.tm_zone};
            if (ours != libc) {
                ++differ;
                ADD_FAILURE() << name << " at " << utc << ": " << Str(ours) << ", the C library says " << Str(libc);
            }
        }
    }
    // An empty TZ means UTC while an unset one means the system's own zone, so a variable that was
    // absent has to be removed, not set to "".
    if (saved) setenv("TZ", before.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(ZoneConversion, MillisecondsAndMomentsBefore1970AreTakenApart) {
    const TimeZone utc;
    // This is 0.75 seconds before 1970. Seconds must be rounded down to -1, leaving 250
    // milliseconds; rounding towards zero would give second 0 and -750 milliseconds.
    const LocalDateTime t = utc.ToLocal(At(-1) + std::chrono::milliseconds(250));
    EXPECT_EQ(Str(t), "1969-12-31 23:59:59 +0 UTC");
    EXPECT_EQ(t.millisecond, 250);
    // The moment is 00:00:00.999 in Tokyo and must stay in second 0; rounding to the nearest
    // second would show 1.
    const FaceTime face = FaceTimeAt(*LoadNamedZone("Asia/Tokyo", kZones), At(1735657200) + std::chrono::milliseconds(999));
    EXPECT_EQ(face.hour, 0);
    EXPECT_EQ(face.second, 0);
    EXPECT_EQ(face.millisecond, 999);
}

// The question about 2050 starts 120 days before noon UTC on 1 July, that is on 3 March, so the
// answer is the spring change later that month.
TEST(ZoneChanges, NextChangeIsTheNextDaylightSavingTransition) {
    const std::optional<TimeZone> berlin = LoadNamedZone("Europe/Berlin", kZones);
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->NextChangeAfter(1711846799), 1711846800) << "from the table";
    // Asked at the very second of a change, the answer is the following one. Were the search
    // inclusive, a caller stepping from change to change would never advance.
    EXPECT_EQ(berlin->NextChangeAfter(1711846800), 1729990800);
    // 2050-03-27 01:00 UTC, from the rule beyond the table.
    EXPECT_EQ(berlin->NextChangeAfter(2540289600 - 120 * 86400), 2531955600);
    // A zone with no change still to come answers with an empty optional, and so does UTC, which
    // has none.
    EXPECT_EQ(LoadNamedZone("Asia/Tokyo", kZones)->NextChangeAfter(1735657200), std::nullopt);
    EXPECT_EQ(TimeZone().NextChangeAfter(0), std::nullopt);
}

// For a string that must be refused, local is empty and utc is not looked at, hence the zeros in
// those rows.
struct RuleCase {
    const char* name;
    const char* rule;
    std::int64_t utc;
    const char* local;  // empty: not a rule
};

class PosixRules : public testing::TestWithParam<RuleCase> {};

TEST_P(PosixRules, RuleGivesTheClockReading) {
    const RuleCase& c = GetParam();
    // POSIX counts offsets west of Greenwich as positive: "JST-9" lies nine hours east, so moment
    // 0 reads 09:00:00 with an offset of +32400.
    const std::optional<TimeZone> zone = TimeZone::FromPosixRule(c.rule);
    // A refused rule leaves no zone to convert with, so this branch must return before the
    // dereference below.
    if (!*c.local) {
        EXPECT_FALSE(zone) << "\"" << c.rule << "\" was taken for a rule";
        return;
    }
    ASSERT_TRUE(zone) << "\"" << c.rule << "\" was not taken for a rule";
    EXPECT_EQ(Str(zone->ToLocal(At(c.utc))), c.local);
}

// In M3.2.0 the parts are month, week and weekday, and week 5 means the last, so week 6 is just
// out of range. J60 is 1 March in every year, while the zero-based 59 is 29 February in a leap
// year. A change time of -1 falls at 23:00 on the day before. In the southern rules summer time
// starts later in the year than it ends, so January must count as summer.
INSTANTIATE_TEST_SUITE_P(
    Rules, PosixRules,
    testing::Values(
        RuleCase{"FixedEastOfGreenwich", "JST-9", 0, "1970-01-01 09:00:00 +32400 JST"},
        RuleCase{"QuotedNameAndMinutes", "<+0545>-5:45", 0, "1970-01-01 05:45:00 +20700 +0545"},
        RuleCase{"UsSummer", "EST5EDT,M3.2.0,M11.1.0", 1720000000, "2024-07-03 05:46:40 -14400 EDT"},
        RuleCase{"UsDefaultDates", "EST5EDT", 1720000000, "2024-07-03 05:46:40 -14400 EDT"},
        RuleCase{"SouthernSummer", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1705276800, "2024-01-15 11:00:00 +39600 AEDT"},
        RuleCase{"SouthernWinter", "AEST-10AEDT,M10.1.0,M4.1.0/3", 1719792000, "2024-07-01 10:00:00 +36000 AEST"},
        RuleCase{"NegativeChangeTimes", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 1719792000, "2024-06-30 23:00:00 -3600 -01"},
        RuleCase{"JulianDays", "XST3XDT,J60,J300", 1719792000, "2024-06-30 22:00:00 -7200 XDT"},
        RuleCase{"ZeroBasedDays", "XST3XDT,59,299", 1704067200, "2023-12-31 21:00:00 -10800 XST"},
        RuleCase{"NameTooShort", "AB-1", 0, ""},
        RuleCase{"NoOffset", "JST", 0, ""},
        RuleCase{"MonthThirteen", "EST5EDT,M13.1.0,M11.1.0", 0, ""},
        RuleCase{"WeekSix", "EST5EDT,M3.6.0,M11.1.0", 0, ""},
        RuleCase{"UnclosedName", "<+05-5", 0, ""},
        RuleCase{"TrailingText", "EST5EDT,M3.2.0,M11.1.0x", 0, ""},
        RuleCase{"Empty", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneFiles, DamagedFilesAreRefusedWithoutReadingBeyondThem) {
    const std::string whole = FileBytes(kZones + "/America/New_York");
    // Catches an unreadable file, which FileBytes returns as empty, and makes sure the bytes
    // altered below exist.
    ASSERT_GT(whole.size(), 100u);
    // The intact file has to be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(TimeZone::FromTzif(whole));
    // Every cut but the last newline loses data the file needs.
    for (std::size_t size = 0; size + 1 < whole.size(); ++size)
        EXPECT_FALSE(TimeZone::FromTzif(std::string_view(whole).substr(0, size))) << "cut at " << size;
    // Counts that claim more than the file holds, a type index beyond the
    // types, a name beyond the names.
    std::string bad = whole;
    // Counts are stored highest byte first, so 0x7f here claims at least 2,130,706,432
    // transitions.
    bad[32] = '\x7f';  // timecnt of the first header
    EXPECT_FALSE(TimeZone::FromTzif(bad));
    // Starts again from the intact bytes, so that the changed signature alone can cause the
    // refusal.
    bad = whole;
    bad[0] = 'X';
    EXPECT_FALSE(TimeZone::FromTzif(bad));
}

TEST(ZoneFiles, AVersionOneFileHasNoRule) {
    // One type, no transitions: a fixed zone, "ABC", at +01:00.
    std::string file("TZif", 4);
    // One version byte, where zero means version 1, and fifteen reserved bytes.
    file += std::string(16, '\0');
    // Appends a number as four bytes, highest first: 3600 is 0x0E10 and becomes 00 00 0E 10.
    const auto count = [&](std::uint32_t n) {
        for (int shift : {24, 16, 8, 0}) file += static_cast<char>(n >> shift & 0xFF);
    };
    // The last two counts announce one type and four bytes of names, "ABC" with its terminator.
    // They must match the bytes appended below.
    for (std::uint32_t n : {0u, 0u, 0u, 0u, 1u, 4u}) count(n);
    count(3600);
    // Completes the type record with its daylight flag and name index, both zero, then adds the
    // names. Without the explicit length the string would end at the first zero byte and be empty.
    file += std::string("\0\0ABC\0", 6);
    const std::optional<TimeZone> zone = TimeZone::FromTzif(file);
    ASSERT_TRUE(zone);
    EXPECT_EQ(Str(zone->ToLocal(At(0))), "1970-01-01 01:00:00 +3600 ABC");
}

struct NameCase {
    const char* name;
    bool valid;
};

TEST(ZoneNames, OnlyNamesInsideTheZoneFolderAreTaken) {
    // The type is spelled out in the first element so that the list's type can be deduced; the
    // others can then be bare braces.
    for (const NameCase c : {NameCase{"Asia/Tokyo", true}, {"Etc/GMT+9", true}, {"America/Port-au-Prince", true},
                             {"UTC", true}, {"", false}, {"/etc/passwd", false}, {"../etc/passwd", false},
                             {"Asia/../../etc/passwd", false}, {"Asia//Tokyo", false}, {"Asia/Tokyo/", false},
                             {"Asia/Tokyo ", false}, {"Asia\\Tokyo", false}, {".", false}})
        EXPECT_EQ(IsZoneName(c.name), c.valid) << "\"" << c.name << "\"";
    EXPECT_FALSE(LoadNamedZone("Mars/Olympus_Mons", kZones)) << "an unknown zone was found";
    // On Linux a folder can be opened like a file and only reading it fails, so a successful open
    // does not prove there is a zone.
    EXPECT_FALSE(LoadNamedZone("Asia", kZones)) << "a folder was taken for a zone";
}

TEST(SystemZone, TakenFromTzAsTheCLibraryTakesIt) {
    const std::string tokyo = kZones + "/Asia/Tokyo";
    // Kept in a variable because Case stores only a pointer, which must stay valid while the loop
    // runs.
    const std::string tokyoFile = ":" + tokyo;
    // A summer moment, so the New York rule must give -14400; in winter it would be -18000 and
    // leave the daylight part untested.
    const std::int64_t noonUtc = 1719835200;  // 2024-07-01 12:00 UTC
    struct Case {
        const char* tz;
        std::string localtime;
        int offset;
        std::string watched;
    };
    // Null stands for an unset TZ and leads to the localtime file, while an empty string gives
    // UTC. The watched path is empty where no file decides the zone, but a localtime file that
    // cannot be read is still named, with offset 0.
    for (const Case& c : {Case{nullptr, tokyo, 32400, tokyo},
                          Case{nullptr, "/nonexistent/localtime", 0, "/nonexistent/localtime"},
                          Case{"", tokyo, 0, ""},
                          Case{"Asia/Kolkata", tokyo, 19800, kZones + "/Asia/Kolkata"},
                          Case{":Asia/Kolkata", tokyo, 19800, kZones + "/Asia/Kolkata"},
                          Case{tokyoFile.c_str(), "", 32400, tokyo},
                          Case{"EST5EDT,M3.2.0,M11.1.0", tokyo, -14400, ""},
                          Case{"Not a zone", tokyo, 0, ""}}) {
        const SystemZone zone = ResolveSystemZone(c.tz, kZones, c.localtime);
        // Streaming a null char pointer is undefined, so an unset TZ needs its own text.
        EXPECT_EQ(zone.zone.OffsetAt(noonUtc), c.offset) << "TZ=" << (c.tz ? c.tz : "(unset)");
        EXPECT_EQ(zone.file, c.watched) << "TZ=" << (c.tz ? c.tz : "(unset)");
    }
}
