// FNV-1a, 64 bits: a short fingerprint of bytes that stays the same from
// one version to the next, so names and comparisons made with it do too.
// Not a defence against bytes chosen to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr std::uint64_t Fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace platform
