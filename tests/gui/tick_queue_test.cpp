// The tick queue's readings of the X server: its counters and its clock.
#include "X11TickQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- The SYNC extension's system counters, read from a reply -----------------

namespace {

struct NamedCounter {
    std::uint32_t id;
    std::string name;
};

// A ListSystemCounters reply as the server sends it: the header, then each
// counter's id, resolution, name length and name, padded to four bytes.
// `cutWords` leaves that many words off the end and out of the length, and
// the buffer holds exactly what the length says, so any read past it is out
// of bounds.
std::vector<std::uint8_t> CountersReply(const std::vector<NamedCounter>& counters, std::size_t cutWords = 0,
                                        std::uint32_t extraCount = 0) {
    std::vector<std::uint8_t> entries;
    for (const NamedCounter& counter : counters) {
        const std::size_t at = entries.size();
        entries.resize(at + 14 + counter.name.size());
        std::memcpy(entries.data() + at, &counter.id, 4);
        const auto length = static_cast<std::uint16_t>(counter.name.size());
        std::memcpy(entries.data() + at + 12, &length, 2);
        std::memcpy(entries.data() + at + 14, counter.name.data(), counter.name.size());
        entries.resize((entries.size() + 3) & ~std::size_t{3});
    }
    entries.resize(entries.size() - std::min(entries.size(), cutWords * 4));
    xcb_sync_list_system_counters_reply_t header{};
    header.response_type = 1;
    header.length = static_cast<std::uint32_t>(entries.size() / 4);
    header.counters_len = static_cast<std::uint32_t>(counters.size()) + extraCount;
    std::vector<std::uint8_t> reply(sizeof header + entries.size());
    std::memcpy(reply.data(), &header, sizeof header);
    std::memcpy(reply.data() + sizeof header, entries.data(), entries.size());
    return reply;
}

xcb_sync_counter_t Find(const std::vector<std::uint8_t>& reply, std::string_view name) {
    return SystemCounterNamed(*reinterpret_cast<const xcb_sync_list_system_counters_reply_t*>(reply.data()), name);
}

}  // namespace

TEST(SystemCounterNamed, FindsTheCounterAfterNamesOfEveryPadding) {
    // Names of 16, 1, 0 and 8 bytes leave 0, 1, 2 and 2 bytes of padding (and 3 for "ABC").
    const auto reply = CountersReply(
        {{11, "DEVICEIDLETIME 7"}, {12, "A"}, {13, ""}, {14, "IDLETIME"}, {15, "ABC"}, {16, "SERVERTIME"}});
    EXPECT_EQ(Find(reply, "SERVERTIME"), 16u);
    EXPECT_EQ(Find(reply, "IDLETIME"), 14u);
    EXPECT_EQ(Find(reply, "ABC"), 15u);
    EXPECT_EQ(Find(reply, "SERVER"), 0u) << "a prefix is not the name";
    EXPECT_EQ(Find(CountersReply({{7, "SERVERTIME"}}), "SERVERTIME"), 7u);
    EXPECT_EQ(Find(CountersReply({}), "SERVERTIME"), 0u);
}

TEST(SystemCounterNamed, AShortOrOverstatedReplyFindsNothingAndReadsNoFurther) {
    const std::vector<NamedCounter> counters{{1, "IDLETIME"}, {2, "SERVERTIME"}};
    EXPECT_EQ(Find(CountersReply(counters, 1), "SERVERTIME"), 0u) << "cut inside the name";
    EXPECT_EQ(Find(CountersReply(counters, 3), "SERVERTIME"), 0u) << "cut inside the entry's header";
    EXPECT_EQ(Find(CountersReply(counters, 0, 5), "NOTTHERE"), 0u) << "more counters claimed than sent";
    // A name length that runs past the reply's end.
    auto reply = CountersReply({{1, "IDLETIME"}});
    const std::uint16_t tooLong = 200;
    std::memcpy(reply.data() + sizeof(xcb_sync_list_system_counters_reply_t) + 12, &tooLong, 2);
    EXPECT_EQ(Find(reply, "IDLETIME"), 0u);
}

// A reading of the server's clock at 10 000 ms, asked for at 1 000 ms of the
// steady clock: the offset from the round trip's middle, or none when the
// round trip was too slow to say when the server read its clock.
TEST(ServerTimeOffset, TakesTheMiddleOfAFastRoundTripAndRefusesASlowOne) {
    using namespace std::chrono;
    struct Case {
        const char* what;
        steady_clock::duration roundTrip;
        std::optional<std::int64_t> offset;
    };
    const Case cases[] = {
        {"an answer at once", 0ms, 9000},
        {"a local server's round trip", 200us, 9000},
        {"a round trip of 4 ms", 4ms, 8998},
        {"the slowest accepted", kSlowestCalibration, 9000 - kSlowestCalibration.count() / 2},
        {"just slower than that", kSlowestCalibration + 1us, std::nullopt},
        {"a server held by a grab for 3 s", 3s, std::nullopt},
        {"an answer before the question (a broken clock)", -1ms, std::nullopt},
    };
    const steady_clock::time_point sent{1000ms};
    for (const Case& c : cases)
        EXPECT_EQ(ServerTimeOffset(10000, sent, sent + c.roundTrip), c.offset) << c.what;
}
