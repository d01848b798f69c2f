// Feeds arbitrary bytes to the version block parser, and every block it
// takes to the buffer builder and the value lookup.
#include "version_block.h"
#include "version_resource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

const char* const kPaths[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\041103A4\\FileVersion",
    "\\StringFileInfo\\041103A4\\ProductName",
    "\\StringFileInfo\\041103a4\\",
    "\\StringFileInfo",
    "\\\\\\",
    "\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r",
};

// Each part of a node lies inside the node, in order, and the node inside the block.
bool Contained(const platform::VersionNode& n, std::size_t blockSize) {
    return n.start < n.end && n.end <= blockSize && n.keyStart <= n.keyEnd && n.keyEnd + 2 <= n.end &&
           n.keyEnd + 2 <= n.valueStart && n.valueStart <= n.valueEnd && n.valueEnd <= n.end &&
           n.childrenStart <= n.end && n.keyStart == n.start + 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto block = platform::VersionBlockAtStart(bytes);
    if (!block) return 0;
    if (block->data() != data || block->size() > size) __builtin_trap();
    for (const char* path : kPaths) {
        const auto node = platform::FindVersionNode(*block, path);
        if (node && !Contained(*node, block->size())) __builtin_trap();
    }
    for (const platform::VersionText& text : platform::VersionTexts(*block)) {
        // The buffer ends each text at its first zero byte.
        if (text.nodeStart >= block->size() || text.text.find('\0') != std::string::npos) __builtin_trap();
    }

    const std::size_t needed = platform::VersionBufferSize(bytes);
    if (needed == 0) __builtin_trap();  // the block was taken above
    // Exactly the size asked for, so ASan sees any write past it.
    std::vector<std::uint8_t> buffer(needed);
    if (!platform::FillVersionBuffer(bytes, buffer)) __builtin_trap();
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
