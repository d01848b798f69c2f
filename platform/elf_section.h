// Finds a named section in an ELF file, for data that the build places in the
// executable (the version block). Every offset and size read from the file is
// checked against the file before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

// Random access to the bytes of a file or of an image already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // True only when all count bytes at offset were read.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

struct SectionPlace {
    std::uint64_t offset = 0;  // in the file
    std::uint64_t size = 0;    // offset + size lies within the file
};

// The first section of that name with contents in the file. ELF32 and ELF64,
// either byte order; nullopt for anything that is not a sound ELF file, or
// when the section is missing, empty of file contents (NOBITS) or outside
// the file.
std::optional<SectionPlace> FindElfSection(const ByteSource& file, std::string_view name);

}  // namespace platform
