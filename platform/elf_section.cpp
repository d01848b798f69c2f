/*
 * Looks up a section by name in an ELF image read through a ByteSource. The identification bytes
 * choose a field layout and byte order, the file header then gives the section header table, and
 * one entry of that table gives the name table against which the other entries are compared. Later
 * steps rely on numbers bounded by earlier ones, so the order of the checks matters. A failed
 * check or read ends the search with nullopt.
 */
#include "elf_section.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic{0x7F, 'E', 'L', 'F'};
constexpr std::size_t kIdentSize = 16;
constexpr std::size_t kClassIndex = 4;
constexpr std::size_t kDataIndex = 5;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kDataLittle = 1;
constexpr std::uint8_t kDataBig = 2;
constexpr std::uint16_t kSectionIndexExtended = 0xFFFF;  // SHN_XINDEX
constexpr std::uint32_t kSectionTypeNoBits = 8;           // SHT_NOBITS
// A real section header table is a few kilobytes; anything far larger is a
// hostile file, and reading it would only cost memory.
constexpr std::uint64_t kMaxHeaderTableBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kMaxNameTableBytes = std::uint64_t{16} << 20;

// Where the fields lie in the two classes of file.
struct Layout {
    std::size_t headerSize;
    std::size_t shoff, shoffWidth, shentsize, shnum, shstrndx;
    std::size_t sectionHeaderSize;
    std::size_t name, type, offset, size, link, fieldWidth;
};
// The classes differ in widths as well as positions: the table offset is 4 bytes at 0x20 in one
// and 8 bytes at 0x28 in the other. fieldWidth covers a section's offset and size.
constexpr Layout kLayout32{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, 24, 4};
constexpr Layout kLayout64{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 4, 0x18, 0x20, 0x28, 8};

struct Reader {
    bool bigEndian = false;

    // Shifts bytes in from the most significant down, so a little-endian field is walked
    // backwards: bytes 34 12 give 0x12, then 0x1234. A width above 8 would push the top bytes out.
    std::uint64_t Get(const std::uint8_t* p, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t from = bigEndian ? i : width - 1 - i;
            v = (v << 8) | p[from];
        }
        return v;
    }
};

struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

bool FitsIn(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    // The subtraction cannot wrap once offset <= total holds, whereas a sum could: offset 10 plus
    // size 2^64 - 1 comes to 9.
    return offset <= total && size <= total - offset;
}

}  // namespace

bool MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (!FitsIn(offset, count, bytes_.size())) return false;
    // memcpy needs valid pointers even for a count of 0, so an empty read skips it.
    if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
    return true;
}

std::optional<SectionPlace> FindElfSection(const ByteSource& file, std::string_view name) {
    const std::uint64_t fileSize = file.Size();
    std::array<std::uint8_t, 64> header{};
    // Only the identification bytes are read at first, because the class among them decides
    // whether the full header is 52 or 64 bytes.
    if (!file.ReadAt(0, header.data(), kIdentSize)) return std::nullopt;
    if (!std::equal(kElfMagic.begin(), kElfMagic.end(), header.begin())) return std::nullopt;

    const Layout* layout = nullptr;
    if (header[kClassIndex] == kClass32) layout = &kLayout32;
    if (header[kClassIndex] == kClass64) layout = &kLayout64;
    if (layout == nullptr) return std::nullopt;
    Reader r;
    if (header[kDataIndex] == kDataBig) {
        r.bigEndian = true;
    } else if (header[kDataIndex] != kDataLittle) {
        return std::nullopt;
    }
    if (!file.ReadAt(0, header.data(), layout->headerSize)) return std::nullopt;

    const std::uint64_t shoff = r.Get(&header[layout->shoff], layout->shoffWidth);
    const auto shentsize = static_cast<std::size_t>(r.Get(&header[layout->shentsize], 2));
    std::uint64_t shnum = r.Get(&header[layout->shnum], 2);
    std::uint64_t shstrndx = r.Get(&header[layout->shstrndx], 2);
    // Entries longer than the known layout are accepted, with shentsize as the stride; shorter
    // ones would put the field reads in readSection past the end of entry.
    if (shoff == 0 || shentsize < layout->sectionHeaderSize) return std::nullopt;

    std::vector<std::uint8_t> entry(shentsize);
    auto readSection = [&](std::uint64_t index) -> std::optional<SectionHeader> {
        // index < shnum and the whole table was checked to fit the file.
        if (!file.ReadAt(shoff + index * shentsize, entry.data(), shentsize)) return std::nullopt;
        SectionHeader s;
        s.name = static_cast<std::uint32_t>(r.Get(&entry[layout->name], 4));
        s.type = static_cast<std::uint32_t>(r.Get(&entry[layout->type], 4));
        s.offset = r.Get(&entry[layout->offset], layout->fieldWidth);
        s.size = r.Get(&entry[layout->size], layout->fieldWidth);
        s.link = static_cast<std::uint32_t>(r.Get(&entry[layout->link], 4));
        return s;
    };

    // Files with very many sections keep the true count and name-table index
    // in the first section header.
    if (shnum == 0 || shstrndx == kSectionIndexExtended) {
        // The section count is still unknown here, so only the first entry is checked against the
        // file.
        if (!FitsIn(shoff, shentsize, fileSize)) return std::nullopt;
        const auto first = readSection(0);
        if (!first) return std::nullopt;
        if (shnum == 0) shnum = first->size;
        if (shstrndx == kSectionIndexExtended) shstrndx = first->link;
    }
    if (shnum == 0 || shstrndx >= shnum) return std::nullopt;
    // The count may be a 64-bit value from the first entry; bounding it by division keeps shnum *
    // shentsize from wrapping in the next check.
    if (shnum > kMaxHeaderTableBytes / shentsize) return std::nullopt;
    if (!FitsIn(shoff, shnum * shentsize, fileSize)) return std::nullopt;

    const auto names = readSection(shstrndx);
    if (!names || names->type == kSectionTypeNoBits || names->size == 0 ||
        names->size > kMaxNameTableBytes || !FitsIn(names->offset, names->size, fileSize)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> nameTable(static_cast<std::size_t>(names->size));
    if (!file.ReadAt(names->offset, nameTable.data(), nameTable.size())) return std::nullopt;

    // The test of at comes first so that the subtraction cannot wrap. In a 10-byte table with at =
    // 4, a name of up to 5 characters fits, leaving byte 9 for its terminator.
    auto nameIs = [&](std::uint32_t at) {
        // The name and its terminator must both lie inside the table.
        if (at >= nameTable.size() || name.size() > nameTable.size() - at - 1) return false;
        return std::memcmp(nameTable.data() + at, name.data(), name.size()) == 0 &&
               nameTable[at + name.size()] == 0;
    };

    // Starts at 1 because ELF reserves entry 0 as a null section.
    for (std::uint64_t i = 1; i < shnum; ++i) {
        const auto section = readSection(i);
        if (!section) return std::nullopt;
        if (!nameIs(section->name)) continue;
        // The first name match settles the search: if it has no usable contents the result is
        // nullopt, even when a later section bears the same name.
        if (section->type == kSectionTypeNoBits || !FitsIn(section->offset, section->size, fileSize)) {
            return std::nullopt;
        }
        return SectionPlace{section->offset, section->size};
    }
    return std::nullopt;
}

}  // namespace platform
