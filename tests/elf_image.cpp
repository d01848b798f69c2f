/*
 * Turns a description of an ELF image into the bytes of a file. MakePlan first fixes the name
 * table, the section headers and the place of each part; Build then writes what the plan says. An
 * override in the image changes a written header value but never moves the parts themselves.
 * SectionTableOffset makes the same plan, so its answer agrees with Build for an unchanged image.
 */
#include "elf_image.h"

#include <algorithm>
#include <utility>

namespace elfimage {
namespace {

constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint16_t kTypeExec = 2;
constexpr std::uint16_t kMachineX86_64 = 62;
constexpr std::uint16_t kMachine386 = 3;
// SHN_XINDEX: tells a reader to take the name table's index from section 0's link.
constexpr std::uint16_t kSectionIndexExtended = 0xFFFF;
constexpr std::size_t kContentsAlignment = 8;

struct Sizes {
    std::size_t header, sectionHeader, word;
};
constexpr Sizes kSizes32{52, 40, 4};
constexpr Sizes kSizes64{64, 64, 8};

class Writer {
public:
    Writer(std::vector<std::uint8_t>& out, bool bigEndian) : out_(out), big_(bigEndian) {}

    // Writes the low width bytes of value, so a 64-bit override is cut to 4 bytes in a 32-bit
    // file. 0x0102 in 2 bytes becomes 01 02 in big-endian order and 02 01 otherwise. The width
    // must not exceed 8, or the shift would be wider than the value.
    void Put(std::size_t at, std::uint64_t value, std::size_t width) {
        if (out_.size() < at + width) out_.resize(at + width);
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (big_ ? width - 1 - i : i);
            out_[at + i] = static_cast<std::uint8_t>((value >> shift) & 0xFF);
        }
    }

private:
    std::vector<std::uint8_t>& out_;
    bool big_;
};

// With a = 8, 52 becomes 56, and 64 stays 64. The alignment must not be zero.
std::size_t AlignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

struct Planned {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

struct Plan {
    std::vector<std::uint8_t> names;  // the name table's bytes
    std::vector<Planned> headers;     // section 0 first, name table last
    // Entry i belongs to image.sections[i], whose header is headers[i + 1] because of section 0.
    // It keeps the true place even if that header gives another offset.
    std::vector<std::size_t> contentsAt;
    std::size_t namesAt = 0;  // where the name table's bytes truly lie
    std::size_t tableAt = 0;
};

Plan MakePlan(const Image& image) {
    const Sizes& sizes = image.is64 ? kSizes64 : kSizes32;
    Plan plan;
    // Offset 0 is the empty name, which section 0 uses.
    plan.names.push_back(0);
    std::vector<std::uint32_t> nameAt;
    for (const Section& s : image.sections) {
        // The first name starts at 1; after ".text" and its zero byte the next one starts at 7.
        nameAt.push_back(static_cast<std::uint32_t>(plan.names.size()));
        plan.names.insert(plan.names.end(), s.name.begin(), s.name.end());
        plan.names.push_back(0);
    }
    const auto tableNameAt = static_cast<std::uint32_t>(plan.names.size());
    const std::string tableName = ".shstrtab";
    plan.names.insert(plan.names.end(), tableName.begin(), tableName.end());
    plan.names.push_back(0);
    if (image.nameTableUnterminated) plan.names.pop_back();

    std::size_t at = sizes.header;
    plan.headers.push_back({});
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        const Section& s = image.sections[i];
        at = AlignUp(at, kContentsAlignment);
        plan.contentsAt.push_back(at);
        plan.headers.push_back({s.nameOffset.value_or(nameAt[i]), s.type, s.offset.value_or(at),
                                s.size.value_or(s.contents.size()), 0});
        // Moves on by the real contents, so an overridden size does not shift the sections behind
        // it.
        at += s.contents.size();
    }
    plan.namesAt = at;
    plan.headers.push_back({tableNameAt, image.nameTableType.value_or(kStrTab),
                            image.nameTableOffset.value_or(plan.namesAt),
                            image.nameTableSize.value_or(plan.names.size()), 0});
    plan.tableAt = AlignUp(plan.namesAt + plan.names.size(), kContentsAlignment);
    // Has to wait until all headers are in: the count includes section 0 and the name table, so
    // two sections give a size of 4 and a link of 3.
    if (image.extendedNumbering) {
        plan.headers[0].size = image.extendedCount.value_or(plan.headers.size());
        plan.headers[0].link = image.extendedNameIndex.value_or(static_cast<std::uint32_t>(plan.headers.size() - 1));
    }
    return plan;
}

}  // namespace

std::uint64_t SectionTableOffset(const Image& image) { return MakePlan(image).tableAt; }

std::vector<std::uint8_t> Build(const Image& image) {
    const Sizes& sizes = image.is64 ? kSizes64 : kSizes32;
    const Plan plan = MakePlan(image);
    // Reaches to the end of the section header table. The zeros stand for the padding and for the
    // fields that are not written below.
    std::vector<std::uint8_t> out(plan.tableAt + plan.headers.size() * sizes.sectionHeader, 0);
    Writer w(out, image.bigEndian);

    for (std::size_t i = 0; i < 4; ++i) out[i] = kMagic[i];
    out[kClassAt] = image.is64 ? 2 : 1;
    out[kDataAt] = image.bigEndian ? 2 : 1;
    out[6] = 1;  // EI_VERSION
    w.Put(16, kTypeExec, 2);
    w.Put(18, image.is64 ? kMachineX86_64 : kMachine386, 2);
    w.Put(20, 1, 4);  // e_version
    const std::size_t fields = image.is64 ? 0x28 : 0x20;  // e_shoff; the rest follow it
    const std::size_t w4 = sizes.word;
    const auto count = static_cast<std::uint16_t>(plan.headers.size());
    const auto nameIndex = static_cast<std::uint16_t>(plan.headers.size() - 1);
    w.Put(fields, image.shoff.value_or(plan.tableAt), w4);
    // In a 64-bit file this is 0x30, which puts e_shentsize at 0x3A, e_shnum at 0x3C and
    // e_shstrndx at 0x3E.
    const std::size_t flagsAt = fields + w4;  // e_flags, e_ehsize, e_phentsize, e_phnum
    w.Put(flagsAt + 4, sizes.header, 2);
    w.Put(flagsAt + 10, image.shentsize.value_or(static_cast<std::uint16_t>(sizes.sectionHeader)), 2);
    w.Put(flagsAt + 12, image.shnum.value_or(image.extendedNumbering ? 0 : count), 2);
    w.Put(flagsAt + 14,
          image.shstrndx.value_or(image.extendedNumbering ? kSectionIndexExtended : nameIndex), 2);

    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        const auto& contents = image.sections[i].contents;
        std::copy(contents.begin(), contents.end(), out.begin() + static_cast<std::ptrdiff_t>(plan.contentsAt[i]));
    }
    std::copy(plan.names.begin(), plan.names.end(), out.begin() + static_cast<std::ptrdiff_t>(plan.namesAt));

    for (std::size_t i = 0; i < plan.headers.size(); ++i) {
        const Planned& h = plan.headers[i];
        // Steps by the class's real header size, even when e_shentsize was overridden.
        const std::size_t at = plan.tableAt + i * sizes.sectionHeader;
        w.Put(at, h.name, 4);
        w.Put(at + 4, h.type, 4);
        // sh_flags, sh_addr, then sh_offset and sh_size, one word each.
        w.Put(at + 8 + 2 * w4, h.offset, w4);
        w.Put(at + 8 + 3 * w4, h.size, w4);
        w.Put(at + 8 + 4 * w4, h.link, 4);
    }
    return out;
}

Section Named(std::string name, std::vector<std::uint8_t> contents, std::uint32_t type) {
    Section section;
    section.name = std::move(name);
    section.contents = std::move(contents);
    section.type = type;
    return section;
}

Image WithSection(std::string name, std::vector<std::uint8_t> contents, bool is64, bool bigEndian) {
    Image image;
    image.is64 = is64;
    image.bigEndian = bigEndian;
    // Comes first so that the requested section is not the first one found: it has index 2 and its
    // name starts at offset 7.
    image.sections.push_back(Named(".text", {0xC3, 0x90, 0x90, 0x90}));
    image.sections.push_back(Named(std::move(name), std::move(contents)));
    return image;
}

}  // namespace elfimage
