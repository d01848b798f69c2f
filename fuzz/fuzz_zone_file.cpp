// The zone file reader and the POSIX rule parser on arbitrary bytes, and the
// conversion of moments from 1900 to 2200 (the system clock counts
// nanoseconds, which end in 2262) through whatever zone they give.
#include "ZoneTime.h"

#include <cstdint>
#include <string_view>

namespace {

void Convert(const TimeZone& zone) {
    using namespace std::chrono;
    for (const std::int64_t utc : {-2208988800LL, 0LL, 1735657200LL, 4102444800LL, 7258118400LL}) {
        (void)zone.ToLocal(system_clock::time_point(seconds(utc)));
        (void)zone.NextChangeAfter(utc);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<TimeZone> zone = TimeZone::FromTzif(bytes)) Convert(*zone);
    if (const std::optional<TimeZone> zone = TimeZone::FromPosixRule(bytes)) Convert(*zone);
    return 0;
}
