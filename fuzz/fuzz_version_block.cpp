// Feeds arbitrary version blocks to the buffer builder and the value lookup.
#include "version_resource.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    const std::size_t needed = platform::VersionBufferSize(block);
    if (needed == 0) return 0;
    // Exactly the size asked for, so ASan sees any write past it.
    std::vector<std::uint8_t> buffer(needed);
    if (!platform::FillVersionBuffer(block, buffer)) return 0;

    static const char* const kPaths[] = {
        "\\",
        "\\VarFileInfo\\Translation",
        "\\StringFileInfo\\041103A4\\FileVersion",
        "\\StringFileInfo\\041103A4\\ProductName",
        "\\StringFileInfo\\041103a4\\",
        "\\StringFileInfo",
        "\\\\\\",
        "\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r",
    };
    for (const char* path : kPaths) {
        void* value = nullptr;
        unsigned length = 0;
        if (VerQueryValueA(buffer.data(), path, &value, &length) && value != nullptr) {
            const auto* begin = static_cast<const std::uint8_t*>(value);
            const auto* end = buffer.data() + buffer.size();
            if (begin < buffer.data() || begin + length > end) __builtin_trap();
            volatile std::uint8_t sink = 0;
            for (unsigned i = 0; i < length; ++i) sink = sink ^ begin[i];
        }
    }
    return 0;
}
