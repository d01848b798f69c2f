// Feeds arbitrary files to the ELF section finder and the block lookup in an
// image.
#include "elf_section.h"
#include "version_resource.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    const platform::MemorySource source(image);
    if (const auto place = platform::FindElfSection(source, kVersionSectionName)) {
        if (place->offset > size || place->size > size - place->offset) __builtin_trap();
    }
    if (const auto block = platform::VersionBlockInImage(image)) {
        if (block->data() < data || block->data() + block->size() > data + size) __builtin_trap();
        (void)platform::VersionBufferSize(*block);
    }
    return 0;
}
