// Small ELF files made in memory, sound or lying in chosen ways, for the
// section finder and the version reader. Only what a section lookup reads is
// filled in: the file header and the section header table with its name table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace elfimage {

inline constexpr std::uint32_t kProgBits = 1;  // SHT_PROGBITS
inline constexpr std::uint32_t kStrTab = 3;    // SHT_STRTAB
inline constexpr std::uint32_t kNoBits = 8;    // SHT_NOBITS

// Where the header fields lie, for tests that bend single bytes.
inline constexpr std::size_t kClassAt = 4;
inline constexpr std::size_t kDataAt = 5;

struct Section {
    std::string name;
    std::vector<std::uint8_t> contents;
    std::uint32_t type = kProgBits;
    // Written instead of the true values, to make files that lie.
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> nameOffset;
};

// A section with these contents and nothing bent.
Section Named(std::string name, std::vector<std::uint8_t> contents, std::uint32_t type = kProgBits);

struct Image {
    bool is64 = true;
    bool bigEndian = false;
    // After the null section 0; the name table ".shstrtab" is appended last.
    std::vector<Section> sections;
    // The count and the name table's index kept in section 0, as files with
    // very many sections do (e_shnum 0, e_shstrndx SHN_XINDEX).
    bool extendedNumbering = false;
    // Header fields written instead of the true ones.
    std::optional<std::uint64_t> shoff;
    std::optional<std::uint16_t> shentsize;
    std::optional<std::uint16_t> shnum;
    std::optional<std::uint16_t> shstrndx;
    // Section 0's size and link, where extended numbering keeps its values.
    std::optional<std::uint64_t> extendedCount;
    std::optional<std::uint32_t> extendedNameIndex;
    // The name table's own header.
    std::optional<std::uint32_t> nameTableType;
    std::optional<std::uint64_t> nameTableOffset;
    std::optional<std::uint64_t> nameTableSize;
    bool nameTableUnterminated = false;  // drops the table's last zero byte
};

// File layout: header, the sections' contents (8-byte aligned), the name
// table, then the section header table.
std::vector<std::uint8_t> Build(const Image& image);

// A sound file of the given class and byte order whose only contents are the
// section of that name.
Image WithSection(std::string name, std::vector<std::uint8_t> contents, bool is64 = true,
                  bool bigEndian = false);

// Offset of the section header table in a file made by Build (the true one,
// whatever the header says).
std::uint64_t SectionTableOffset(const Image& image);

}  // namespace elfimage
