// The little-endian fields of the file formats: low byte first at every
// width, bytes with the top bit set kept unsigned, and the same bytes whether
// a value is stored in place or appended.
#include "little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::le::Append16;
using platform::le::Append32;
using platform::le::Load16;
using platform::le::Load24;
using platform::le::Load32;
using platform::le::Store16;
using platform::le::Store24;
using platform::le::Store32;

using Four = std::array<std::uint8_t, 4>;

// Usable in constant expressions, as the formats' fixed fields are.
constexpr Four kSample{0x78, 0x56, 0x34, 0x12};
static_assert(Load16(kSample.data()) == 0x5678);
static_assert(Load24(kSample.data()) == 0x345678);
static_assert(Load32(kSample.data()) == 0x12345678);
constexpr Four Stored32(std::uint32_t v) {
    Four bytes{};
    Store32(bytes.data(), v);
    return bytes;
}
static_assert(Stored32(0x12345678) == kSample);

struct FieldCase {
    const char* name;
    Four bytes;            // as the file holds them
    std::uint32_t value;   // the 32-bit field; the narrower ones are its low bits
};

const FieldCase kFields[] = {
    {"Zero", {0x00, 0x00, 0x00, 0x00}, 0x00000000},
    {"LowByteFirst", {0x78, 0x56, 0x34, 0x12}, 0x12345678},
    {"TopBitsStayUnsigned", {0xFF, 0xFE, 0x80, 0x81}, 0x8180FEFF},
    {"AllOnes", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
};

TEST(LittleEndian, LoadsReadTheLowByteFirstAtEachWidth) {
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load16(c.bytes.data()), c.value & 0xFFFF);
        EXPECT_EQ(Load24(c.bytes.data()), c.value & 0xFFFFFF);
        EXPECT_EQ(Load32(c.bytes.data()), c.value);
    }
}

struct StoreCase {
    std::size_t width;
    void (*store)(std::uint8_t*, std::uint32_t);
};

const StoreCase kStores[] = {
    {2, [](std::uint8_t* p, std::uint32_t v) { Store16(p, static_cast<std::uint16_t>(v)); }},
    {3, Store24},
    {4, Store32},
};

TEST(LittleEndian, StoresWriteTheirWidthAndNothingAround) {
    constexpr std::uint8_t kUntouched = 0xAA;
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        for (const StoreCase& s : kStores) {
            std::array<std::uint8_t, 6> out;
            out.fill(kUntouched);
            s.store(out.data() + 1, c.value);
            std::array<std::uint8_t, 6> expected;
            expected.fill(kUntouched);
            std::copy_n(c.bytes.begin(), s.width, expected.begin() + 1);
            EXPECT_EQ(out, expected) << s.width << " bytes";
        }
    }
}

TEST(LittleEndian, AppendsAddTheStoredBytesToVectorsAndStrings) {
    for (const FieldCase& c : kFields) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes{0xAA};
        Append16(bytes, static_cast<std::uint16_t>(c.value));
        Append32(bytes, c.value);
        const std::vector<std::uint8_t> expected{0xAA, c.bytes[0], c.bytes[1], c.bytes[0], c.bytes[1], c.bytes[2],
                                                 c.bytes[3]};
        EXPECT_EQ(bytes, expected);

        std::string text = "\xAA";
        Append16(text, static_cast<std::uint16_t>(c.value));
        Append32(text, c.value);
        EXPECT_EQ(text, std::string(expected.begin(), expected.end()));
    }
}

}  // namespace
