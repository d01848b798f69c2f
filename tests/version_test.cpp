// The version block: the ELF section that carries it, the three version calls
// on sound and hostile blocks and files, VerInfo's reads, and the generator
// that builds the block. Every value the calls hand out must lie inside the
// caller's buffer, which the tests size exactly so that ASan sees any overrun.
#include "elf_image.h"
#include "elf_section.h"
#include "little_endian.h"
#include "memory.h"
#include "version_block.h"
#include "version_resource.h"
#include "Verinfo.h"
#include "VersionBlockBuilder.h"
#include "VersionDescriptionFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::le::Append16;
using platform::le::Load16;
using platform::le::Load32;
using platform::le::Store16;

namespace {

// Path of the built program that carries the block; the build passes it in as a macro.
constexpr const char* kStampedProgram = VELMORIN_STAMPED_PROGRAM;
constexpr std::string_view kSectionName = kVersionSectionName;

// The twelve keys in field order, and the fields they fill.
constexpr std::array<const char*, 12> kKeyNames{
    "Comments",     "CompanyName",    "FileDescription", "FileVersion",  "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "PrivateBuild", "ProductName", "ProductVersion", "SpecialBuild"};
// Runs parallel to kKeyNames: entry i of both stands for the same key, so index 3 is "FileVersion"
// and &VerInfo::FileVersion. Reordering one list alone would make FieldsOf file values under wrong
// names.
const std::array<std::string VerInfo::*, 12> kKeyFields{
    &VerInfo::Comments,        &VerInfo::CompanyName,      &VerInfo::FileDescription, &VerInfo::FileVersion,
    &VerInfo::InternalName,    &VerInfo::LegalCopyright,   &VerInfo::LegalTrademarks, &VerInfo::OriginalFilename,
    &VerInfo::PrivateBuild,    &VerInfo::ProductName,      &VerInfo::ProductVersion,  &VerInfo::SpecialBuild};

using KeyValues = std::map<std::string, std::string>;

// Turns the twelve fields into a map so that one comparison covers them all. Empty fields are left
// out, so a key that was missing and a key with an empty value look the same to the tests.
KeyValues FieldsOf(const VerInfo& info) {
    KeyValues out;
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (!(info.*kKeyFields[i]).empty()) out[kKeyNames[i]] = info.*kKeyFields[i];
    }
    return out;
}

Bytes ReadWholeFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector rather than an error, which is why
    // callers that need the contents check for that first.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder per use, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a modifiable
        // string; afterwards it holds the name of the new folder.
        std::string pattern = (fs::path(::testing::TempDir()) / "velmorin-version-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // A copy would delete the folder in its destructor while the first object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() {
        // The overloads that take an error code do not throw for file system errors, and an
        // exception leaving a destructor would end the whole test run.
        std::error_code ignored;
        // Gives the owner full rights on the folder again before removal, since entries cannot be
        // deleted from a folder without write permission.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }

    // An empty name gives the folder itself; the "Folder" cases use that to ask for the version of
    // a directory.
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        // Returns the full path so that the call can be used directly as a file name. The stream
        // is closed by then, so readers see the complete file.
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    fs::path path_;
};

// --- crafted blocks ---------------------------------------------------------

constexpr verblock::Translation kJapanese{0x0411, 0x03A4};
// A string table is found under its translation written as eight hex digits, language first: this
// one is "040904B0" and kJapanese is "041103A4". The literals in the tests below depend on these
// numbers.
constexpr verblock::Translation kUsUnicode{0x0409, 0x04B0};

// The tag goes in front of each value to tell two tables in one block apart: with "ja " the first
// value reads "ja value of Comments".
std::vector<std::pair<std::string, std::string>> AllTwelve(const std::string& tag = "") {
    std::vector<std::pair<std::string, std::string>> strings;
    for (const char* key : kKeyNames) strings.emplace_back(key, tag + "value of " + key);
    return strings;
}

// Must build its values by the same rule as AllTwelve, since the tests compare one against the
// other.
KeyValues AllTwelveExpected(const std::string& tag = "") {
    KeyValues out;
    for (const char* key : kKeyNames) out[key] = tag + "value of " + key;
    return out;
}

verblock::VersionDescription Describe(std::vector<verblock::Translation> translations,
                                      std::vector<verblock::StringTable> tables) {
    verblock::VersionDescription d;
    // These versions reappear as 32-bit words in LooksUpTheStandardPaths, so changing them here
    // means changing the numbers there.
    d.fixed.fileVersion = {0, 5, 0, 0};
    d.fixed.productVersion = {1, 0, 0, 0};
    d.translations = std::move(translations);
    d.stringTables = std::move(tables);
    return d;
}

Bytes StandardBlock() {
    // The unbent block most tests start from: one translation, and one table under the matching
    // key with all twelve strings.
    return verblock::BuildBlock(Describe({kJapanese}, {{verblock::TableKey(kJapanese), AllTwelve()}}));
}

Bytes ElfWithBlock(const Bytes& block, bool is64 = true, bool bigEndian = false) {
    // Class and byte order apply to the ELF headers. The block goes in as it is, with its own
    // fields little-endian whatever the file's byte order.
    return elfimage::Build(elfimage::WithSection(std::string(kSectionName), block, is64, bigEndian));
}

// --- the buffer and its lookups ---------------------------------------------

// A buffer exactly as large as GetFileVersionInfoSizeA would ask for.
std::optional<Bytes> Filled(const Bytes& block) {
    const std::size_t size = platform::VersionBufferSize(block);
    // Size 0 is how a block is refused. It becomes nullopt here so that tests can tell a refused
    // block from one where a single lookup fails.
    if (size == 0) return std::nullopt;
    Bytes buffer(size);
    if (!platform::FillVersionBuffer(block, buffer)) return std::nullopt;
    return buffer;
}

// The value at path, checked to lie wholly inside the buffer.
std::optional<Bytes> Query(const Bytes& buffer, const std::string& path) {
    void* value = nullptr;
    unsigned length = 0;
    // Zero means the path was not found; the tests treat that as an ordinary answer, not as an
    // error.
    if (VerQueryValueA(buffer.data(), path.c_str(), &value, &length) == 0) return std::nullopt;
    const auto* begin = static_cast<const std::uint8_t*>(value);
    const std::uint8_t* end = buffer.data() + buffer.size();
    // The pointer order is tested before the subtraction: a start beyond the end would give a
    // negative distance, which the cast would turn into a huge size that any length fits.
    EXPECT_TRUE(begin >= buffer.data() && begin <= end && length <= static_cast<std::size_t>(end - begin))
        << path << ": the value lies outside the buffer";
    // EXPECT_TRUE records the failure but goes on, so the condition is tested again to keep the
    // copy below from reading outside the buffer.
    if (!(begin >= buffer.data() && begin <= end && length <= static_cast<std::size_t>(end - begin))) {
        return std::nullopt;
    }
    return Bytes(begin, begin + length);
}

// A text value as VerInfo sees it: the bytes up to the terminator, which must
// be the value's last byte.
std::optional<std::string> QueryText(const Bytes& buffer, const std::string& path) {
    const auto bytes = Query(buffer, path);
    if (!bytes) return std::nullopt;
    // A text's length counts its terminator, so even the empty text is one byte long and zero
    // bytes is an error.
    EXPECT_FALSE(bytes->empty()) << path;
    if (bytes->empty()) return std::nullopt;
    EXPECT_EQ(bytes->back(), 0) << path << ": text not terminated";
    // Takes the bytes up to the first NUL, as a C string reader would.
    return std::string(reinterpret_cast<const char*>(bytes->data()));
}

// Paths for each level of the standard tree, one through a table that is not there, one made of
// separators only and an empty one. Not being found is fine for all of them; only where a found
// value lies is checked.
const std::vector<std::string> kProbePaths{
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo",
    "\\StringFileInfo\\041103A4",
    "\\StringFileInfo\\041103A4\\FileVersion",
    "\\StringFileInfo\\041103A4\\SpecialBuild",
    "\\StringFileInfo\\040904B0\\FileVersion",
    "\\\\\\",
    "",
};

// Every lookup of kProbePaths stays inside the buffer; text values end at
// their terminator.
void ProbeAll(const Bytes& block, const std::string& what) {
    // A refused block hands out no values, so there is nothing to check.
    const auto buffer = Filled(block);
    if (!buffer) return;
    for (const std::string& path : kProbePaths) {
        void* value = nullptr;
        unsigned length = 0;
        if (VerQueryValueA(buffer->data(), path.c_str(), &value, &length) == 0) continue;
        const auto* begin = static_cast<const std::uint8_t*>(value);
        const std::uint8_t* end = buffer->data() + buffer->size();
        // The fatal assertion leaves only this function. A caller that loops over many blocks has
        // to test HasFatalFailure itself if it wants to stop.
        ASSERT_TRUE(begin >= buffer->data() && begin <= end && length <= static_cast<std::size_t>(end - begin))
            << what << ", path " << path;
    }
}

// ============================================================================
// The ELF section finder
// ============================================================================

struct ElfFormat {
    const char* name;
    bool is64;
    // Byte order of the ELF headers; the contents of the section are not swapped.
    bool bigEndian;
};
constexpr ElfFormat kFormats[] = {
    {"Elf32Little", false, false},
    {"Elf32Big", false, true},
    {"Elf64Little", true, false},
    {"Elf64Big", true, true},
};

// Eleven bytes that are no version block: the section finder must not care what a section holds,
// nor expect its size to be a multiple of four.
const Bytes kPayload{'p', 'a', 'y', 'l', 'o', 'a', 'd', '!', 1, 2, 3};

// Runs the finder over bytes in memory, so bent images need no files on disk.
std::optional<platform::SectionPlace> Find(const Bytes& file, std::string_view name = kSectionName) {
    return platform::FindElfSection(platform::MemorySource(file), name);
}

class ElfFormatTest : public ::testing::TestWithParam<ElfFormat> {
protected:
    // The unbent image in the format under test; tests change one thing about it before building.
    elfimage::Image Sound() const {
        return elfimage::WithSection(std::string(kSectionName), kPayload, GetParam().is64, GetParam().bigEndian);
    }
};

TEST_P(ElfFormatTest, FindsTheSectionAndItsBytes) {
    const Bytes file = elfimage::Build(Sound());
    const auto place = Find(file);
    ASSERT_TRUE(place);
    ASSERT_EQ(place->size, kPayload.size());
    // The offset counts from the start of the file, so cutting the file at offset and offset +
    // size must give back the payload.
    EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(place->offset),
                    file.begin() + static_cast<std::ptrdiff_t>(place->offset + place->size)),
              kPayload);
}

TEST_P(ElfFormatTest, FindsTheSectionWithExtendedNumbering) {
    auto image = Sound();
    // In this form of ELF the section count and the index of the name table do not stand in the
    // file header but in the first section header, where the finder has to fetch them.
    image.extendedNumbering = true;
    const auto place = Find(elfimage::Build(image));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->size, kPayload.size());
}

TEST_P(ElfFormatTest, TakesTheFirstOfTwoSectionsOfTheName) {
    auto image = Sound();
    // Two bytes against the eleven of the first section, so the size alone tells which one was
    // taken.
    image.sections.push_back(elfimage::Named(std::string(kSectionName), {9, 9}));
    const auto place = Find(elfimage::Build(image));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->size, kPayload.size());
}

TEST_P(ElfFormatTest, NamesMustMatchWhole) {
    elfimage::Image image;
    image.is64 = GetParam().is64;
    image.bigEndian = GetParam().bigEndian;
    // Three near misses: the name with a tail, the name without its last character, and the name
    // with one in front. The last holds the wanted name from its second byte on, so matching the
    // end of a string is not enough.
    image.sections.push_back(elfimage::Named(std::string(kSectionName) + "_old", kPayload));
    image.sections.push_back(elfimage::Named(std::string(kSectionName.substr(0, kSectionName.size() - 1)), kPayload));
    image.sections.push_back(elfimage::Named("x" + std::string(kSectionName), kPayload));
    EXPECT_FALSE(Find(elfimage::Build(image)));
}

TEST_P(ElfFormatTest, EveryTruncationIsRefusedOrStaysInside) {
    const Bytes file = elfimage::Build(Sound());
    for (std::size_t size = 0; size < file.size(); ++size) {
        // Each prefix gets a vector of its own, so that a read past the cut leaves the allocation
        // instead of landing in the rest of the file.
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        const auto place = Find(cut);
        // The section header table is last, so no prefix holds it whole.
        EXPECT_FALSE(place) << "prefix of " << size << " bytes";
    }
}

TEST_P(ElfFormatTest, FindsTheBlockInTheImage) {
    const Bytes block = StandardBlock();
    const Bytes file = ElfWithBlock(block, GetParam().is64, GetParam().bigEndian);
    const auto found = platform::VersionBlockInImage(file);
    ASSERT_TRUE(found);
    // The block must come back byte for byte in each of the four formats, which shows that the ELF
    // byte order has no effect on it.
    EXPECT_EQ(Bytes(found->begin(), found->end()), block);
}

INSTANTIATE_TEST_SUITE_P(Formats, ElfFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that lie, each in every class and byte order: none yields a section.
struct HostileElfCase {
    const char* name;
    // Changes the description before the file is built. An empty function means there is nothing
    // to change.
    std::function<void(elfimage::Image&)> bendImage;
    // Changes the finished bytes, for damage the image description cannot express, such as a wrong
    // magic or a cut file.
    std::function<void(Bytes&)> bendBytes;
};

// Largest value an offset or size field holds in this class. Adding to it wraps around, so a
// reader that tests offset + size against the file size would be fooled: WordMax - 4 plus a size
// of 100 gives 95.
std::uint64_t WordMax(const elfimage::Image& image) {
    return image.is64 ? std::numeric_limits<std::uint64_t>::max() : std::numeric_limits<std::uint32_t>::max();
}

// Each row bends one thing and leaves the rest sound. An offset or size of 1u << 20 is far past
// the end of these small images.
const HostileElfCase kHostileElf[] = {
    {"SectionMissing", [](auto& i) { i.sections.pop_back(); }, {}},
    {"SectionWithoutFileContents", [](auto& i) { i.sections.back().type = elfimage::kNoBits; }, {}},
    {"SectionStartsPastTheEnd", [](auto& i) { i.sections.back().offset = 1u << 20; }, {}},
    {"SectionRunsPastTheEnd", [](auto& i) { i.sections.back().size = 1u << 20; }, {}},
    {"SectionOffsetWrapsAround", [](auto& i) { i.sections.back().offset = WordMax(i) - 4; }, {}},
    {"SectionSizeWrapsAround", [](auto& i) { i.sections.back().size = WordMax(i); }, {}},
    {"NameOffsetPastTheTable", [](auto& i) { i.sections.back().nameOffset = 0x7FFFFFFF; }, {}},
    // "\0.text\0velmorin_version\0": the table ends just before the terminator.
    {"NameRunsToTheTableEnd", [](auto& i) { i.nameTableSize = 7 + kSectionName.size(); }, {}},
    {"NameTableWithoutFileContents", [](auto& i) { i.nameTableType = elfimage::kNoBits; }, {}},
    {"NameTableEmpty", [](auto& i) { i.nameTableSize = 0; }, {}},
    {"NameTablePastTheEnd", [](auto& i) { i.nameTableOffset = 1u << 20; }, {}},
    {"NameTableSizeWrapsAround", [](auto& i) { i.nameTableSize = WordMax(i); }, {}},
    {"NoSectionTable", [](auto& i) { i.shoff = 0; }, {}},
    {"SectionTablePastTheEnd", [](auto& i) { i.shoff = 1u << 20; }, {}},
    {"SectionTableOffsetWrapsAround", [](auto& i) { i.shoff = WordMax(i) - 8; }, {}},
    {"SectionTableRunsPastTheEnd", [](auto& i) { i.shoff = elfimage::SectionTableOffset(i) + 8; }, {}},
    {"SectionHeadersTooSmall", [](auto& i) { i.shentsize = 20; }, {}},
    {"SectionHeadersHuge", [](auto& i) { i.shentsize = 0xFFFF; }, {}},
    {"MoreSectionsThanTheFileHolds", [](auto& i) { i.shnum = 0xFF00; }, {}},
    {"NameTableIndexPastTheCount", [](auto& i) { i.shstrndx = 40; }, {}},
    {"ExtendedCountHuge",
     [](auto& i) {
         // A count this large, multiplied by the 40 bytes of a 32-bit section header, no longer
         // fits in 32 bits. The count has to be held against the file size without overflow, and
         // before the headers are walked.
         i.extendedNumbering = true;
         i.extendedCount = 0xFFFFFFF0;
     },
     {}},
    {"ExtendedCountZero",
     [](auto& i) {
         // The table is there, but its count says zero sections, so nothing in it may be looked
         // at.
         i.extendedNumbering = true;
         i.extendedCount = 0;
     },
     {}},
    {"ExtendedNameIndexPastTheCount",
     [](auto& i) {
         // The name table's index is far beyond the count and must be tested before a header is
         // fetched with it.
         i.extendedNumbering = true;
         i.extendedNameIndex = 0xFFFFFFFF;
     },
     {}},
    {"NotElfMagic", {}, [](Bytes& b) { b[1] = 'e'; }},
    {"ClassNone", {}, [](Bytes& b) { b[elfimage::kClassAt] = 0; }},
    {"ClassUnknown", {}, [](Bytes& b) { b[elfimage::kClassAt] = 3; }},
    {"ByteOrderNone", {}, [](Bytes& b) { b[elfimage::kDataAt] = 0; }},
    {"ByteOrderUnknown", {}, [](Bytes& b) { b[elfimage::kDataAt] = 7; }},
    {"OnlyTheMagic", {}, [](Bytes& b) { b.resize(4); }},
    {"OnlyTheIdent", {}, [](Bytes& b) { b.resize(16); }},
    {"Empty", {}, [](Bytes& b) { b.clear(); }},
};

// Each way of lying is combined with each of the four formats, since field widths and positions
// differ between them.
class HostileElfTest : public ::testing::TestWithParam<std::tuple<HostileElfCase, ElfFormat>> {};

TEST_P(HostileElfTest, GivesNoSection) {
    const auto& [hostile, format] = GetParam();
    // The section holds a sound block, so the bend is the one reason for finding nothing.
    auto image = elfimage::WithSection(std::string(kSectionName), StandardBlock(), format.is64, format.bigEndian);
    if (hostile.bendImage) hostile.bendImage(image);
    Bytes file = elfimage::Build(image);
    if (hostile.bendBytes) hostile.bendBytes(file);
    // Both layers are asked: the section finder, and the block reader that works on the same
    // bytes.
    EXPECT_FALSE(Find(file));
    EXPECT_FALSE(platform::VersionBlockInImage(file));
}

INSTANTIATE_TEST_SUITE_P(Files, HostileElfTest,
                         ::testing::Combine(::testing::ValuesIn(kHostileElf), ::testing::ValuesIn(kFormats)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ElfSection, EveryByteOfTheHeadersBentStaysInside) {
    for (const ElfFormat& format : kFormats) {
        const Bytes sound = ElfWithBlock(StandardBlock(), format.is64, format.bigEndian);
        // The section header table comes last in the built file, so its offset marks where the
        // second run of header bytes starts.
        const auto table = static_cast<std::size_t>(
            elfimage::SectionTableOffset(elfimage::WithSection(std::string(kSectionName), StandardBlock(),
                                                               format.is64, format.bigEndian)));
        std::vector<std::size_t> positions;
        // 64 bytes is the size of the 64-bit ELF header; the 32-bit one is shorter and lies within
        // that range. Between these bytes and the table are contents and names, which are left
        // alone here.
        for (std::size_t i = 0; i < 64; ++i) positions.push_back(i);
        for (std::size_t i = table; i < sound.size(); ++i) positions.push_back(i);
        for (std::size_t at : positions) {
            // Zero, one, the largest positive value of a signed byte, its sign bit alone, and all
            // bits: in the top byte of a field these give very large or negative-looking numbers.
            for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes bent = sound;
                bent[at] = v;
                // Some bends do no damage and the section is still found, so the test asks only
                // that the place lies inside the file.
                if (const auto place = Find(bent)) {
                    ASSERT_LE(place->offset, bent.size()) << format.name << " byte " << at;
                    // Needs the check above it: with the offset known to be at most the size, the
                    // subtraction cannot wrap.
                    ASSERT_LE(place->size, bent.size() - place->offset) << format.name << " byte " << at;
                }
                // A bent header can move the block onto other bytes of the file, so the lookups
                // are run on whatever is found there.
                if (const auto block = platform::VersionBlockInImage(bent)) ProbeAll({block->begin(), block->end()}, "bent ELF");
            }
        }
    }
}

TEST(ElfSection, TheStampedProgramCarriesItsSection) {
    const Bytes program = ReadWholeFile(kStampedProgram);
    ASSERT_FALSE(program.empty()) << kStampedProgram;
    const auto place = Find(program);
    ASSERT_TRUE(place);
    const auto block = platform::VersionBlockInImage(program);
    ASSERT_TRUE(block);
    // The block is cut to the length it states itself, so the section may be longer than the block
    // but not shorter.
    EXPECT_LE(block->size(), place->size);
}

// ============================================================================
// The block in memory: lookups on sound and hostile blocks
// ============================================================================

TEST(VersionBuffer, LooksUpTheStandardPaths) {
    const auto buffer = Filled(StandardBlock());
    ASSERT_TRUE(buffer);

    const auto fixed = Query(*buffer, "\\");
    ASSERT_TRUE(fixed);
    ASSERT_EQ(fixed->size(), verblock::kFixedFileInfoSize);
    EXPECT_EQ(Load32(fixed->data()), verblock::kFixedSignature);
    // Each 32-bit word holds two version parts, the first in the upper 16 bits: 0.5 is (0 << 16) |
    // 5, and 1.0 is 1 << 16, or 0x00010000.
    EXPECT_EQ(Load32(fixed->data() + 8), 0x00000005u);  // file version 0.5 . 0.0
    EXPECT_EQ(Load32(fixed->data() + 12), 0x00000000u);
    EXPECT_EQ(Load32(fixed->data() + 16), 0x00010000u);  // product version 1.0 . 0.0

    // Two little-endian 16-bit numbers, language first: 0x0411 is stored as 11 04 and 0x03A4 as A4
    // 03.
    EXPECT_EQ(Query(*buffer, "\\VarFileInfo\\Translation"), (Bytes{0x11, 0x04, 0xA4, 0x03}));
    for (const auto& [key, value] : AllTwelveExpected()) {
        EXPECT_EQ(QueryText(*buffer, "\\StringFileInfo\\041103A4\\" + key), value) << key;
    }
}

struct PathCase {
    const char* name;
    const char* path;
    std::optional<std::string> text;  // nullopt: not found
};

// The rules of a path: keys compare without regard to ASCII case, empty components are skipped
// wherever they stand, a key has to match over its whole length, and a string value has nothing
// below it.
const PathCase kPathCases[] = {
    {"KeysIgnoreAsciiCase", "\\stringfileinfo\\041103a4\\fileversion", "value of FileVersion"},
    {"EmptyComponentsSkipped", "\\\\StringFileInfo\\\\041103A4\\FileVersion\\", "value of FileVersion"},
    {"WithoutLeadingBackslash", "StringFileInfo\\041103A4\\ProductName", "value of ProductName"},
    {"OtherTable", "\\StringFileInfo\\040904B0\\FileVersion", std::nullopt},
    {"UnknownKey", "\\StringFileInfo\\041103A4\\Nothing", std::nullopt},
    {"KeyPrefixOnly", "\\StringFileInfo\\041103A4\\File", std::nullopt},
    {"KeyLonger", "\\StringFileInfo\\041103A4\\FileVersions", std::nullopt},
    {"PastALeaf", "\\StringFileInfo\\041103A4\\FileVersion\\More", std::nullopt},
    {"UnknownTop", "\\Nothing", std::nullopt},
};

class PathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTest, FindsWhatThePathNames) {
    const auto buffer = Filled(StandardBlock());
    ASSERT_TRUE(buffer);
    // Compares two optionals, so a path that should not be found must give nullopt; an empty text
    // would fail.
    EXPECT_EQ(QueryText(*buffer, GetParam().path), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionBuffer, RefusesNullArguments) {
    const auto buffer = Filled(StandardBlock());
    ASSERT_TRUE(buffer);
    void* value = nullptr;
    unsigned length = 0;
    EXPECT_EQ(VerQueryValueA(nullptr, "\\", &value, &length), 0);
    EXPECT_EQ(VerQueryValueA(buffer->data(), nullptr, &value, &length), 0);
    EXPECT_EQ(VerQueryValueA(buffer->data(), "\\", nullptr, &length), 0);
    // The length is optional, unlike the block, the path and the place for the value.
    EXPECT_NE(VerQueryValueA(buffer->data(), "\\", &value, nullptr), 0);
}

TEST(VersionBuffer, AnyAddressWillDo) {
    const auto buffer = Filled(StandardBlock());
    ASSERT_TRUE(buffer);
    // The caller's buffer need not be aligned: copy it one byte in.
    Bytes shifted(buffer->size() + 1);
    // One byte in, the 16-bit fields of the block stand at addresses a direct 16-bit load may not
    // be allowed to use, so the lookup has to read them bytewise or by copying.
    std::memcpy(shifted.data() + 1, buffer->data(), buffer->size());
    void* value = nullptr;
    unsigned length = 0;
    ASSERT_NE(VerQueryValueA(shifted.data() + 1, "\\StringFileInfo\\041103A4\\FileVersion", &value, &length), 0);
    EXPECT_STREQ(static_cast<const char*>(value), "value of FileVersion");
}

TEST(VersionBuffer, FillRefusesASmallerBuffer) {
    const Bytes block = StandardBlock();
    const std::size_t size = platform::VersionBufferSize(block);
    // The buffer holds more than the block itself, so one just as long as the block would be too
    // small.
    ASSERT_GT(size, block.size());
    Bytes small(size - 1);
    EXPECT_FALSE(platform::FillVersionBuffer(block, small));
    // More room than asked for is accepted; callers may reuse a bigger buffer.
    Bytes larger(size + 16);
    EXPECT_TRUE(platform::FillVersionBuffer(block, larger));
}

// Texts come back in the 8-bit encoding, UTF-8 on this system.
struct TextCase {
    const char* name;
    // UTF-16 units as they stand in the block, possibly not valid UTF-16.
    std::u16string units;
    std::string utf8;
};

// A sound pair becomes one four-byte character. Half a pair becomes U+FFFD, the bytes EF BF BD,
// and takes nothing with it: after a lone high half the "x" is still there.
const TextCase kTextCases[] = {
    {"Ascii", u"0.5.0.0", "0.5.0.0"},
    {"Empty", u"", ""},
    {"Latin1", u"\u00A9 Velmorin", "\xC2\xA9 Velmorin"},
    {"Japanese", u"\u6642\u8A08", "\xE6\x99\x82\xE8\xA8\x88"},
    {"SurrogatePair", u"\U0001F570", "\xF0\x9F\x95\xB0"},
    {"LoneHighSurrogate", std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},
    {"LoneLowSurrogate", std::u16string(1, char16_t(0xDD70)), "\xEF\xBF\xBD"},
    {"HighSurrogateAtTheEnd", std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},
};

class TextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTest, ComesBackAsUtf8) {
    // The table is built empty and the node added by hand, because the strings of a description
    // are 8-bit and could not carry half a surrogate pair.
    auto tree = verblock::BuildTree(Describe({kJapanese}, {{"041103A4", {}}}));
    tree.Child("StringFileInfo")->Child("041103A4")->children.push_back(
        verblock::TextNode("Comments", std::u16string_view(GetParam().units)));
    const auto buffer = Filled(verblock::Serialize(tree));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(QueryText(*buffer, "\\StringFileInfo\\041103A4\\Comments"), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Blocks bent in one place. found: what the FileVersion lookup gives (nullopt
// for "not found"); either way nothing is read outside the block.
struct BentBlockCase {
    const char* name;
    // Runs on the tree before it is serialised, so the lengths around the change still come out
    // right and only the bent part is wrong.
    std::function<void(verblock::Node& root)> bendTree;
    // Runs on the serialised bytes, where the root's length is the first 16-bit number.
    std::function<void(Bytes& block)> bendBytes;
    // False when the block is refused as a whole and there is no buffer to look anything up in.
    bool blockAccepted;
    std::optional<std::string> fileVersion;
};

// Follows both Child results without a test for null, so it is meant for trees that were built
// with the 041103A4 table.
verblock::Node& Table(verblock::Node& root) { return *root.Child("StringFileInfo")->Child("041103A4"); }
verblock::Node& FileVersionNode(verblock::Node& root) { return *Table(root).Child("FileVersion"); }

// A root that claims more bytes than there are, or none, is refused. A lie further down costs at
// most the value concerned, or what would have been found beyond it, while the block as a whole is
// still accepted.
const BentBlockCase kBentBlocks[] = {
    {"Sound", {}, {}, true, "value of FileVersion"},
        // Bytes after the root's wLength are not part of the block; the last
    // child, now cut, is not found.
    {"RootLengthShort", {}, [](Bytes& b) { Store16(b.data(), static_cast<std::uint16_t>(b.size() - 4)); }, true,
     "value of FileVersion"},
    {"RootLengthLong", {}, [](Bytes& b) { Store16(b.data(), static_cast<std::uint16_t>(b.size() + 4)); }, false, {}},
    {"RootLengthZero", {}, [](Bytes& b) { Store16(b.data(), 0); }, false, {}},
    {"RootKeyUnterminated", {}, [](Bytes& b) {
         // Only the root's header and key, with the terminator bent away.
         b.resize(8);
         // The length agrees with the eight bytes that are left, so the block gets past the length
         // check and the search for the key's end meets the end of the data.
         Store16(b.data(), 8);
         Store16(b.data() + 6, 'V');
     }, false, {}},
    {"StringValueLengthHuge", [](auto& r) { FileVersionNode(r).valueLengthOverride = 0xFFFF; }, {}, true,
     "value of FileVersion"},
    {"StringValueLengthInBytes",
     [](auto& r) {
         auto& n = FileVersionNode(r);
         // A text's value length counts 16-bit units, but value.size() counts bytes. "value of
         // FileVersion" with its terminator is 21 units or 42 bytes, so the field claims twice the
         // text, and the reader has to stop at the terminator.
         n.valueLengthOverride = static_cast<std::uint16_t>(n.value.size());
     },
     {}, true, "value of FileVersion"},
    {"StringValueLengthZero", [](auto& r) { FileVersionNode(r).valueLengthOverride = 0; }, {}, true, ""},
    {"StringUnterminated",
     [](auto& r) {
         auto& n = FileVersionNode(r);
         // The reader has to end the text where the value ends and supply the terminator, since
         // QueryText insists on one.
         n.value.resize(n.value.size() - 2);  // drop the terminating unit
     },
     {}, true, "value of FileVersion"},
    {"StringValueOddBytes",
     [](auto& r) {
         auto& n = FileVersionNode(r);
         // Three bytes are one and a half units while the length claims two. The half unit is
         // dropped, leaving "1".
         n.value = {'1', 0, '2'};
         n.valueLengthOverride = 2;
     },
     {}, true, "1"},
    {"FixedInfoLengthHuge", [](auto& r) { r.valueLengthOverride = 0xFFFF; }, {}, true, std::nullopt},
    {"KeyFiledAsBinary",
     [](auto& r) {
         auto& n = FileVersionNode(r);
         // Marks the value as raw bytes, which are handed out without conversion and without an
         // added terminator.
         n.text = false;
         n.value = {'b', 'i', 'n'};  // no terminator
     },
     {}, true, std::nullopt},
};

// Finds a node by its key's UTF-16LE bytes and sets its wLength.
void SetLengthOfNodeWithKey(Bytes& block, std::u16string_view key, std::uint16_t length) {
    // Keys are stored as little-endian 16-bit units, so the pattern is built the same way.
    Bytes pattern;
    for (char16_t c : key) Append16(pattern, c);
    const auto at = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, block.end());
    // A node starts with three 16-bit numbers, six bytes in all, directly before its key; the
    // first of them is the length. The search stops at the first match, so a key has to appear in
    // the block before any value that contains it.
    Store16(block.data() + static_cast<std::size_t>(at - block.begin()) - 6, length);
}

class BentBlockTest : public ::testing::TestWithParam<BentBlockCase> {};

TEST_P(BentBlockTest, StaysInsideAndGivesTheExpectedValue) {
    auto tree = verblock::BuildTree(Describe({kJapanese}, {{verblock::TableKey(kJapanese), AllTwelve()}}));
    if (GetParam().bendTree) GetParam().bendTree(tree);
    // The order matters: the tree is bent first, then written out, then the bytes are bent.
    Bytes block = verblock::Serialize(tree);
    if (GetParam().bendBytes) GetParam().bendBytes(block);
    const auto buffer = Filled(block);
    // Fatal, because the lookups below make sense only for a block that was accepted as expected.
    ASSERT_EQ(buffer.has_value(), GetParam().blockAccepted);
    if (!buffer) return;
    ProbeAll(block, GetParam().name);
    const auto bytes = Query(*buffer, "\\StringFileInfo\\041103A4\\FileVersion");
    // Here nullopt covers two outcomes: the key is not found, or its value is the raw three bytes
    // of KeyFiledAsBinary.
    if (!GetParam().fileVersion) {
        // A binary value is handed out as it is; only text is converted.
        if (bytes) {
            EXPECT_EQ(*bytes, (Bytes{'b', 'i', 'n'}));
        }
        return;
    }
    EXPECT_EQ(QueryText(*buffer, "\\StringFileInfo\\041103A4\\FileVersion"), GetParam().fileVersion);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BentBlockTest, ::testing::ValuesIn(kBentBlocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Node lengths that lie about the tree's shape.
struct LyingLengthCase {
    const char* name;
    std::u16string key;
    // Written over the node's length field, in bytes, with the lengths of its parents left as they
    // were.
    std::uint16_t length;
};

// Length zero matters most: a walk that steps on by the length would stand still for ever. Length
// 10 ends inside the key, after the six-byte header and two of the eight characters. Odd lengths
// would put the next node off its 32-bit boundary.
const LyingLengthCase kLyingLengths[] = {
    {"TableLengthPastItsParent", u"041103A4", 0xFFF0},
    {"TableLengthZero", u"041103A4", 0},
    {"TableLengthHeaderOnly", u"041103A4", 6},
    {"TableLengthInsideItsKey", u"041103A4", 10},
    {"TableLengthOdd", u"041103A4", 0x0101},
    {"StringLengthPastItsParent", u"FileVersion", 0x4000},
    {"StringLengthZero", u"FileVersion", 0},
    {"StringLengthOne", u"FileVersion", 1},
    {"StringLengthOdd", u"FileVersion", 41},
    {"StringFileInfoLengthPastTheRoot", u"StringFileInfo", 0xFFFF},
    {"TranslationLengthZero", u"Translation", 0},
};

class LyingLengthTest : public ::testing::TestWithParam<LyingLengthCase> {};

TEST_P(LyingLengthTest, NeverReadsOutsideTheBlock) {
    Bytes block = StandardBlock();
    SetLengthOfNodeWithKey(block, GetParam().key, GetParam().length);
    // Whether something is found is left open; the test asks only that the lookups come to an end
    // and that found values lie inside.
    ProbeAll(block, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Blocks, LyingLengthTest, ::testing::ValuesIn(kLyingLengths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionBuffer, AChildThatDoesNotParseEndsItsList) {
    // StringFileInfo's wLength cut into its table: the table does not parse,
    // and VarFileInfo after it is still found through the root.
    Bytes block = StandardBlock();
    // Reaches far beyond the end of the enclosing StringFileInfo, so the table cannot be taken as
    // one of its children.
    SetLengthOfNodeWithKey(block, u"041103A4", 0xFFF0);
    const auto buffer = Filled(block);
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(Query(*buffer, "\\StringFileInfo\\041103A4\\FileVersion"));
    // The root steps from StringFileInfo to VarFileInfo by the length of StringFileInfo itself,
    // which is untouched.
    EXPECT_EQ(Query(*buffer, "\\VarFileInfo\\Translation"), (Bytes{0x11, 0x04, 0xA4, 0x03}));
}

TEST(VersionBuffer, MisalignedChildrenAreNotFoundButDoNoHarm) {
    // A producer that forgot the padding after a key: the children sit two
    // bytes early, so the reader's aligned walk lands inside them.
    Bytes block = StandardBlock();
    // "VarF" in 16-bit units, enough to find the key in this block.
    const Bytes key{'V', 0, 'a', 0, 'r', 0, 'F', 0};
    const auto at = std::search(block.begin(), block.end(), key.begin(), key.end());
    ASSERT_NE(at, block.end());
    // Back over the six-byte header to where the node begins.
    const auto varStart = static_cast<std::size_t>(at - block.begin()) - 6;
    // "VarFileInfo\0" is 24 bytes after a 6-byte header: ends at 30, padded to 32.
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(varStart + 30),
                block.begin() + static_cast<std::ptrdiff_t>(varStart + 32));
    // VarFileInfo is the last child of the root, so it reaches to the end of the block. With this
    // length and the root's set again after the two bytes are gone, the wrong alignment is the one
    // thing left to trip over.
    Store16(block.data() + varStart, static_cast<std::uint16_t>(block.size() - varStart));
    Store16(block.data(), static_cast<std::uint16_t>(block.size()));
    const auto buffer = Filled(block);
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(Query(*buffer, "\\VarFileInfo\\Translation"));
    // StringFileInfo comes before the damage and keeps its alignment, so its values must still be
    // found.
    EXPECT_EQ(QueryText(*buffer, "\\StringFileInfo\\041103A4\\FileVersion"), "value of FileVersion");
    ProbeAll(block, "misaligned");
}

TEST(VersionBuffer, EveryTruncationIsRefusedOrStaysInside) {
    const Bytes sound = StandardBlock();
    for (std::size_t size = 0; size < sound.size(); ++size) {
        Bytes cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(size));
        // The root still states the full length, which no shorter prefix can hold.
        EXPECT_EQ(platform::VersionBufferSize(cut), 0u) << "prefix of " << size << " bytes";
        // The same prefix with a root that owns up to its size.
        if (size >= 2) {
            // Now the root's length fits, and the lookups go on to meet whichever node the cut
            // runs through.
            Store16(cut.data(), static_cast<std::uint16_t>(size));
            ProbeAll(cut, "truncated to " + std::to_string(size));
        }
    }
}

TEST(VersionBuffer, EveryByteBentStaysInside) {
    const Bytes sound = StandardBlock();
    for (std::size_t at = 0; at < sound.size(); ++at) {
        // Small values give lengths shorter than a node header, the high ones give lengths beyond
        // the block, and 0x01 and 0x00 switch a type between text and binary.
        for (std::uint8_t v : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF}) {
            Bytes bent = sound;
            bent[at] = v;
            ProbeAll(bent, "byte " + std::to_string(at) + " = " + std::to_string(v));
            // The assertion inside ProbeAll leaves only ProbeAll; without this line one mistake
            // would be reported again for thousands of bent blocks.
            if (HasFatalFailure()) return;
        }
    }
}

// Builds from the inside out: the leaf is one level, and each round wraps it in one more. Depth 3
// gives k, k, k with "deep" in the innermost. Depth must be at least 1, since depth - 1 is
// unsigned.
verblock::Node Nested(std::size_t depth) {
    verblock::Node leaf = verblock::TextNode("k", std::string_view("deep"));
    for (std::size_t i = 0; i < depth - 1; ++i) {
        verblock::Node parent;
        parent.key = "k";
        parent.children.push_back(std::move(leaf));
        leaf = std::move(parent);
    }
    return leaf;
}

// One component per level, matching Nested: depth 3 gives \k\k\k.
std::string NestedPath(std::size_t depth) {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) path += "\\k";
    return path;
}

struct DepthCase {
    const char* name;
    std::size_t depth;
    bool found;
};

// The two cases at the edge are taken from the reader's own constant, so they move along if the
// limit is changed. "Three" assumes that the limit is at least 3.
const DepthCase kDepths[] = {
    {"Three", 3, true},
    {"AtTheLimit", platform::kMaxVersionPathDepth, true},
    {"OneBeyond", platform::kMaxVersionPathDepth + 1, false},
    {"FarBeyond", 2000, false},
};

class DepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DepthTest, DeepPathsEndAtTheLimit) {
    // The root needs no value here, as only the nesting below it is looked up.
    verblock::Node root = verblock::BinaryNode("VS_VERSION_INFO", {});
    root.children.push_back(Nested(GetParam().depth));
    const auto buffer = Filled(verblock::Serialize(root));
    ASSERT_TRUE(buffer);
    // The nodes exist at the full depth in all four cases, so where nothing is found it is the
    // limit that stops the search.
    const auto text = QueryText(*buffer, NestedPath(GetParam().depth));
    EXPECT_EQ(text.has_value(), GetParam().found);
    if (text) {
        EXPECT_EQ(*text, "deep");
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DepthTest, ::testing::ValuesIn(kDepths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionBuffer, ManySiblingsAreWalkedToTheLast) {
    auto tree = verblock::BuildTree(Describe({kJapanese}, {{"041103A4", {}}}));
    auto& table = Table(tree);
    // The limit on depth must not act on siblings. The strings are kept short so that the table
    // still fits its 16-bit length: "K1999" with value "v" takes 24 bytes, so 2000 of them stay
    // under 48,000 of the 65,535 possible.
    for (int i = 0; i < 2000; ++i) table.children.push_back(verblock::TextNode("K" + std::to_string(i), "v"));
    table.children.push_back(verblock::TextNode("Last", "found"));
    const auto buffer = Filled(verblock::Serialize(tree));
    ASSERT_TRUE(buffer);
    EXPECT_EQ(QueryText(*buffer, "\\StringFileInfo\\041103A4\\Last"), "found");
}

// ============================================================================
// The three calls on files
// ============================================================================

struct FileCase {
    const char* name;
    // Runs inside the test, so that each case creates its file in that test's own scratch folder.
    std::function<std::string(const ScratchDir&)> make;  // returns the name to ask for
};

const FileCase kFilesWithoutBlock[] = {
    {"Missing", [](const ScratchDir& d) { return d.Path("missing"); }},
    {"EmptyName", [](const ScratchDir&) { return std::string(); }},
    {"Folder", [](const ScratchDir& d) { return d.Path(""); }},
    {"Fifo",
     [](const ScratchDir& d) {
         const std::string path = d.Path("fifo");
         // Nothing ever writes to this pipe. Opening it for reading in the ordinary blocking way
         // would hang the test, so the reader has to avoid that.
         mkfifo(path.c_str(), 0600);
         return path;
     }},
    {"CharacterDevice", [](const ScratchDir&) { return std::string("/dev/null"); }},
    {"DanglingLink",
     [](const ScratchDir& d) {
         const std::string path = d.Path("link");
         // The link exists but its target does not, so opening it fails as for a missing file.
         fs::create_symlink(d.Path("nowhere"), path);
         return path;
     }},
    {"EmptyFile", [](const ScratchDir& d) { return d.Write("empty", {}); }},
    {"TextFile", [](const ScratchDir& d) { return d.Write("text", {'h', 'e', 'l', 'l', 'o'}); }},
    {"LooksLikeElf",
     [](const ScratchDir& d) {
         // A valid start for a 64-bit little-endian file and then zeros, so the offset of the
         // section table is zero and there are no sections to search.
         Bytes bytes(256, 0);
         const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1};
         std::copy(std::begin(ident), std::end(ident), bytes.begin());
         return d.Write("fake", bytes);
     }},
    {"ElfWithoutSection",
     [](const ScratchDir& d) { return d.Write("plain", elfimage::Build(elfimage::WithSection(".data", {1, 2}))); }},
    {"ElfWithEmptySection", [](const ScratchDir& d) { return d.Write("empty-section", ElfWithBlock({})); }},
    {"ElfWithBlockThatLies",
     [](const ScratchDir& d) {
         Bytes block = StandardBlock();
         // The section is sound, but the block in it claims 65,535 bytes, more than the section
         // holds.
         Store16(block.data(), 0xFFFF);
         return d.Write("lying", ElfWithBlock(block));
     }},
    {"ElfSectionOutsideTheFile",
     [](const ScratchDir& d) {
         auto image = elfimage::WithSection(std::string(kSectionName), StandardBlock());
         image.sections.back().offset = 1u << 24;
         return d.Write("outside", elfimage::Build(image));
     }},
    {"ElfCutShort",
     [](const ScratchDir& d) {
         Bytes file = ElfWithBlock(StandardBlock());
         // The section header table is at the end of the file, so cutting off the second half
         // removes it.
         file.resize(file.size() / 2);
         return d.Write("cut", file);
     }},
};

class FileWithoutBlockTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileWithoutBlockTest, HasNoVersionBlock) {
    ScratchDir dir;
    const std::string name = GetParam().make(dir);
    // Starts at a value other than zero to show that the call resets it even when it finds no
    // block.
    DWORD handle = 12345;
    EXPECT_EQ(GetFileVersionInfoSizeA(name.c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    // Large enough for the blocks used here, so the copy cannot be refused merely for lack of
    // room.
    Bytes buffer(4096);
    EXPECT_EQ(GetFileVersionInfoA(name.c_str(), 0, static_cast<DWORD>(buffer.size()), buffer.data()), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, FileWithoutBlockTest, ::testing::ValuesIn(kFilesWithoutBlock),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VersionFile, UnreadableFileHasNoBlock) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    ScratchDir dir;
    const std::string path = dir.Write("secret", ElfWithBlock(StandardBlock()));
    // Taken away only after writing; the file holds a sound block, so the missing permission is
    // the one reason for finding none.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    EXPECT_EQ(GetFileVersionInfoSizeA(path.c_str(), nullptr), 0u);
}

TEST(VersionFile, NullNameHasNoBlock) {
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
    Bytes buffer(64);
    EXPECT_EQ(GetFileVersionInfoA(nullptr, 0, 64, buffer.data()), 0);
}

TEST(VersionFile, CopyNeedsTheWholeSizeAndABuffer) {
    ScratchDir dir;
    const std::string path = dir.Write("stamped", ElfWithBlock(StandardBlock()));
    // The handle may be null: here it is left out of a call that succeeds.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    Bytes small(size - 1);
    // The size passed matches the smaller buffer, so the call must refuse instead of copying part
    // of the block.
    EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, size - 1, small.data()), 0);
    EXPECT_EQ(GetFileVersionInfoA(path.c_str(), 0, size, nullptr), 0);
    Bytes exact(size);
    ASSERT_NE(GetFileVersionInfoA(path.c_str(), 0, size, exact.data()), 0);
    EXPECT_EQ(QueryText(exact, "\\StringFileInfo\\041103A4\\FileVersion"), "value of FileVersion");
}

TEST(VersionFile, EveryElfClassAndByteOrderCarriesTheBlock) {
    ScratchDir dir;
    for (const ElfFormat& format : kFormats) {
        // The same block goes through a real file in each format, covering the whole way from file
        // to field and not only the finder.
        const std::string path = dir.Write(format.name, ElfWithBlock(StandardBlock(), format.is64, format.bigEndian));
        VerInfo info;
        info.ReadFrom(path);
        EXPECT_FALSE(info.Failed) << format.name;
        EXPECT_EQ(info.FileVersion, "value of FileVersion") << format.name;
    }
}

// ============================================================================
// VerInfo
// ============================================================================

TEST(VerInfo, StartsEmptyAndNotFailed) {
    const VerInfo info;
    EXPECT_EQ(info.FileName, "");
    EXPECT_FALSE(info.Failed);
    // FieldsOf leaves out empty fields, so an empty map means that all twelve are empty.
    EXPECT_EQ(FieldsOf(info), KeyValues{});
}

TEST(VerInfo, ClearEmptiesTheKeysAndKeepsNameAndFlag) {
    VerInfo info;
    info.ReadFrom(kStampedProgram);
    ASSERT_FALSE(info.Failed);
    // Set by hand after a good read: if Clear touched the flag, it would be back to false below.
    info.Failed = true;
    info.Clear();
    EXPECT_EQ(FieldsOf(info), KeyValues{});
    EXPECT_EQ(info.FileName, kStampedProgram);
    EXPECT_TRUE(info.Failed);
}

TEST(VerInfo, ReadsTheStampedProgram) {
    VerInfo info;
    info.ReadFrom(kStampedProgram);
    EXPECT_FALSE(info.Failed);
    EXPECT_EQ(info.FileName, kStampedProgram);
    // The file version comes from the build's project version and is not written as a literal, so
    // this test needs no change when that version moves on.
    EXPECT_EQ(info.FileVersion, VELMORIN_PROJECT_VERSION);
    EXPECT_EQ(info.ProductName, "VELMORIN");
    EXPECT_EQ(info.ProductVersion, "1.0.0.0");
    EXPECT_EQ(info.LegalCopyright, "\xC2\xA9 The Velmorin developers");
}

// One row per kind of file: whether the read fails, and the strings it gives.
struct ReadCase {
    const char* name;
    // Takes precedence over file when set; each row fills one of the two and leaves the other
    // empty.
    std::function<Bytes()> block;  // placed in an ELF file; null: the file of `file`
    std::function<std::string(const ScratchDir&)> file;
    bool failed;
    // Keys that are expected to be empty are left out, as in FieldsOf.
    KeyValues strings;
};

Bytes BlockWithTranslationBytes(Bytes translation) {
    auto tree = verblock::BuildTree(Describe({kJapanese}, {{"041103A4", AllTwelve()}}));
    // Replaces the raw value in the tree before it is written out, so that its length can be other
    // than a multiple of the four bytes one translation takes.
    tree.Child("VarFileInfo")->Child("Translation")->value = std::move(translation);
    return verblock::Serialize(tree);
}

// Takes the map by value and edits that copy, so it can be applied straight to the result of
// AllTwelveExpected.
KeyValues WithoutKeys(KeyValues values, std::initializer_list<const char*> keys) {
    for (const char* key : keys) values.erase(key);
    return values;
}

// A read fails when there is no block or no translation of at least four bytes to name the table.
// Once that name is known, a missing table or missing keys only leave fields empty:
// TableUnderAnotherTranslation succeeds with no strings at all.
const ReadCase kReadCases[] = {
    {"AllTwelveKeys", [] { return StandardBlock(); }, {}, false, AllTwelveExpected()},
    {"SomeKeysMissing",
     [] {
         auto strings = AllTwelve();
         std::erase_if(strings, [](const auto& s) { return s.first == "PrivateBuild" || s.first == "SpecialBuild"; });
         return verblock::BuildBlock(Describe({kJapanese}, {{"041103A4", strings}}));
     },
     {}, false, WithoutKeys(AllTwelveExpected(), {"PrivateBuild", "SpecialBuild"})},
    {"TableUnderAnotherTranslation",
     [] { return verblock::BuildBlock(Describe({kJapanese}, {{"040904B0", AllTwelve()}})); }, {}, false, {}},
    {"NoStringFileInfo", [] { return verblock::BuildBlock(Describe({kJapanese}, {})); }, {}, false, {}},
    {"HexLettersUpperCase",
     [] {
         // All eight digits are letters, so the table name shows the case in which the hex digits
         // are written.
         const verblock::Translation t{0xBEEF, 0xCAFE};
         return verblock::BuildBlock(Describe({t}, {{"BEEFCAFE", AllTwelve()}}));
     },
     {}, false, AllTwelveExpected()},
    {"LaterTranslationsIgnored",
     [] {
         // The first translation belongs to the second table, which shows that the order of the
         // translations picks the table, not the order of the tables.
         return verblock::BuildBlock(Describe({kUsUnicode, kJapanese}, {{"041103A4", AllTwelve("ja ")},
                                                                        {"040904B0", AllTwelve("en ")}}));
     },
     {}, false, AllTwelveExpected("en ")},
    {"TranslationLongerThanOneEntry",
     [] { return BlockWithTranslationBytes({0x11, 0x04, 0xA4, 0x03, 0x09, 0x04}); }, {}, false,
     AllTwelveExpected()},
    {"EmptyStringValues",
     [] {
         // The empty FileVersion reads as an empty field, which FieldsOf leaves out, so only
         // Comments is expected.
         std::vector<std::pair<std::string, std::string>> strings{{"FileVersion", ""}, {"Comments", "c"}};
         return verblock::BuildBlock(Describe({kJapanese}, {{"041103A4", strings}}));
     },
     {}, false, KeyValues{{"Comments", "c"}}},
    {"KeyWithUnterminatedBinaryValue",
     [] {
         auto tree = verblock::BuildTree(Describe({kJapanese}, {{"041103A4", AllTwelve()}}));
         auto& node = *tree.Child("StringFileInfo")->Child("041103A4")->Child("Comments");
         node.text = false;
         // The value has no terminator, so VerInfo has to go by its length; reading on to the next
         // NUL would add bytes that follow it in the block.
         node.value = {'r', 'a', 'w'};
         return verblock::Serialize(tree);
     },
     {}, false, [] {
         auto v = AllTwelveExpected();
         v["Comments"] = "raw";
         return v;
     }()},
    {"NoVarFileInfo", [] { return verblock::BuildBlock(Describe({}, {{"041103A4", AllTwelve()}})); }, {}, true, {}},
    {"TranslationEmpty", [] { return BlockWithTranslationBytes({}); }, {}, true, {}},
    {"TranslationOneWord", [] { return BlockWithTranslationBytes({0x11, 0x04}); }, {}, true, {}},
    {"TranslationThreeBytes", [] { return BlockWithTranslationBytes({0x11, 0x04, 0xA4}); }, {}, true, {}},
    {"NoBlock", {}, [](const ScratchDir& d) { return d.Write("plain", elfimage::Build(elfimage::WithSection(".data", {1}))); }, true, {}},
    {"MissingFile", {}, [](const ScratchDir& d) { return d.Path("missing"); }, true, {}},
    {"EmptyFileName", {}, [](const ScratchDir&) { return std::string(); }, true, {}},
    {"Folder", {}, [](const ScratchDir& d) { return d.Path(""); }, true, {}},
};

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, GivesTheExpectedOutcome) {
    ScratchDir dir;
    // A row with a block has it wrapped in an ELF file here; the other rows create or name their
    // file themselves.
    const std::string path = GetParam().block ? dir.Write("program", ElfWithBlock(GetParam().block()))
                                              : GetParam().file(dir);
    VerInfo info;
    info.ReadFrom(path);
    EXPECT_EQ(info.Failed, GetParam().failed);
    // A failed read also gives up the name, so FileName is non-empty only after a read that
    // succeeded.
    EXPECT_EQ(info.FileName, GetParam().failed ? "" : path);
    EXPECT_EQ(FieldsOf(info), GetParam().strings);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VerInfo, AFailedSecondReadLeavesNothingOfTheFirst) {
    ScratchDir dir;
    VerInfo info;
    info.ReadFrom(kStampedProgram);
    ASSERT_FALSE(info.Failed);
    // Makes sure there is something to leave behind before the second read fails.
    ASSERT_EQ(info.FileVersion, VELMORIN_PROJECT_VERSION);
    info.ReadFrom(dir.Path("missing"));
    EXPECT_TRUE(info.Failed);
    EXPECT_EQ(info.FileName, "");
    EXPECT_EQ(FieldsOf(info), KeyValues{});
}

TEST(VerInfo, ASecondGoodReadDescribesOnlyTheSecondFile) {
    ScratchDir dir;
    std::vector<std::pair<std::string, std::string>> only{{"Comments", "second"}};
    const std::string second =
        dir.Write("second", ElfWithBlock(verblock::BuildBlock(Describe({kJapanese}, {{"041103A4", only}}))));
    VerInfo info;
    // Starts with a failure, so that the good reads after it also have to reset the flag.
    info.ReadFrom(dir.Path("missing"));
    ASSERT_TRUE(info.Failed);
    info.ReadFrom(kStampedProgram);
    // This file has only Comments, while the stamped program fills others such as FileVersion, so
    // a field not cleared between the reads would show up in the map below.
    info.ReadFrom(second);
    EXPECT_FALSE(info.Failed);
    EXPECT_EQ(info.FileName, second);
    EXPECT_EQ(FieldsOf(info), (KeyValues{{"Comments", "second"}}));
}

TEST(VerInfo, AllocationFailureIsAFailedRead) {
    VerInfo info;
    // A good read first, so that the failing one has a name and strings to clear away.
    info.ReadFrom(kStampedProgram);
    ASSERT_FALSE(info.Failed);
    platform::FailNextFixedAllocations(1);
    info.ReadFrom(kStampedProgram);
    // Switches the forced failure off again in case the read did not use it up; left on, it would
    // hit an allocation in a later test.
    platform::FailNextFixedAllocations(0);
    EXPECT_TRUE(info.Failed);
    EXPECT_EQ(info.FileName, "");
    EXPECT_EQ(FieldsOf(info), KeyValues{});
}

struct PrefixCase {
    unsigned language;
    unsigned codePage;
    const char* prefix;
};

TEST(VerInfo, TablePrefixIsUpperCaseHex) {
    // Each number is padded to four digits, so zeros still give eight, and the trailing backslash
    // lets a key name be appended directly.
    const PrefixCase cases[] = {
        {0x0411, 0x03A4, "041103A4\\"},
        {0x0409, 0x04B0, "040904B0\\"},
        {0xABCD, 0xEF01, "ABCDEF01\\"},
        {0x0000, 0x0000, "00000000\\"},
        {0xFFFF, 0xFFFF, "FFFFFFFF\\"},
    };
    for (const PrefixCase& c : cases) EXPECT_EQ(VersionTablePrefix(c.language, c.codePage), c.prefix);
}

// ============================================================================
// The generator
// ============================================================================

std::string VersionDescriptionText() {
    // The description file that the build names in a macro. If it cannot be opened the text is
    // empty, which the parser refuses for want of a translation.
    std::ifstream in(VELMORIN_VERSION_DESCRIPTION);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Generator, TheStampedProgramCarriesTheDescribedBlock) {
    std::string error;
    // The file version is handed in separately, as an extra pair, and not taken from the
    // description's text.
    const auto description = verblock::ParseVersionDescription(VersionDescriptionText(),
                                                              {{"FileVersion", VELMORIN_PROJECT_VERSION}}, error);
    ASSERT_TRUE(description) << error;
    const Bytes program = ReadWholeFile(kStampedProgram);
    const auto block = platform::VersionBlockInImage(program);
    ASSERT_TRUE(block);
    // Compares the whole block byte for byte, so a program stamped from another description or
    // version fails here even if single lookups would still agree.
    EXPECT_EQ(Bytes(block->begin(), block->end()), verblock::BuildBlock(*description));
}

TEST(Generator, DescriptionGivesTheTranslationTableAndFixedVersions) {
    std::string error;
    // The text mixes what the parser has to accept: a comment, hex numbers with and without 0x, a
    // line ending in CR LF and a blank line.
    const auto d = verblock::ParseVersionDescription(
        "# comment\ntranslation = 0411 03A4\ntranslation = 0x0409 0x04B0\nFileVersion = 0.1\n"
        "ProductVersion = 1.0.0.0\r\nProductName = VELMORIN\n\n",
        {{"FileVersion", "0.5.0.0"}, {"Comments", "added"}}, error);
    ASSERT_TRUE(d) << error;
    ASSERT_EQ(d->translations.size(), 2u);
    EXPECT_EQ(d->translations[0].language, 0x0411);
    EXPECT_EQ(d->translations[0].codePage, 0x03A4);
    // Two translations but one string table, named after the first of them.
    ASSERT_EQ(d->stringTables.size(), 1u);
    EXPECT_EQ(d->stringTables[0].key, "041103A4");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"FileVersion", "0.5.0.0"}, {"ProductVersion", "1.0.0.0"}, {"ProductName", "VELMORIN"}, {"Comments", "added"}};
    EXPECT_EQ(d->stringTables[0].strings, expected);
    // The binary version must follow the replaced string and not the 0.1 in the text, or the two
    // would contradict each other.
    EXPECT_EQ(d->fixed.fileVersion, (verblock::FourPartVersion{0, 5, 0, 0}));
    EXPECT_EQ(d->fixed.productVersion, (verblock::FourPartVersion{1, 0, 0, 0}));
}

struct BadDescriptionCase {
    const char* name;
    const char* text;
};

// Each text has one mistake and is otherwise complete, so the refusal can be put down to that
// mistake. 10411 is valid hex but needs more than 16 bits.
const BadDescriptionCase kBadDescriptions[] = {
    {"NoTranslation", "FileVersion = 1.0\nProductVersion = 1.0\n"},
    {"TranslationOneWord", "translation = 0411\nFileVersion = 1.0\nProductVersion = 1.0\n"},
    {"TranslationNotHex", "translation = 04G1 03A4\nFileVersion = 1.0\nProductVersion = 1.0\n"},
    {"TranslationTooWide", "translation = 10411 03A4\nFileVersion = 1.0\nProductVersion = 1.0\n"},
    {"LineWithoutEquals", "translation = 0411 03A4\nFileVersion\nProductVersion = 1.0\n"},
    {"EmptyKey", "translation = 0411 03A4\n= 1\nFileVersion = 1.0\nProductVersion = 1.0\n"},
    {"NoFileVersion", "translation = 0411 03A4\nProductVersion = 1.0\n"},
    {"NoProductVersion", "translation = 0411 03A4\nFileVersion = 1.0\n"},
    {"FileVersionNotNumeric", "translation = 0411 03A4\nFileVersion = one\nProductVersion = 1.0\n"},
};

class BadDescriptionTest : public ::testing::TestWithParam<BadDescriptionCase> {};

TEST_P(BadDescriptionTest, IsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(verblock::ParseVersionDescription(GetParam().text, {}, error));
    // A refusal without a message would leave whoever edits the description with nothing to go by.
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Descriptions, BadDescriptionTest, ::testing::ValuesIn(kBadDescriptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Generator, FourPartVersions) {
    using V = verblock::FourPartVersion;
    // One to four numbers from 0 to 65535, with missing ones taken as zero: "1" is 1.0.0.0. The
    // whole text has to be used up, so a trailing dot or space is refused, and so is a number too
    // large for 32 bits.
    const std::pair<const char*, std::optional<V>> cases[] = {
        {"0.5.0.0", V{0, 5, 0, 0}},   {"1", V{1, 0, 0, 0}},         {"65535.0.0.1", V{65535, 0, 0, 1}},
        {"65536", std::nullopt},      {"1.2.3.4.5", std::nullopt},  {"", std::nullopt},
        {"1..2", std::nullopt},       {"1.2.", std::nullopt},       {"v1.0", std::nullopt},
        {"1.0 ", std::nullopt},       {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(verblock::ParseFourPartVersion(text), expected) << text;
}

// Walks a block by the published rules alone, checking that each node starts
// on 32 bits and lies inside its parent.
void ExpectAlignedNodes(const Bytes& block, std::size_t start, std::size_t end) {
    // Positions count from the start of the block, so the address of the vector itself plays no
    // part.
    ASSERT_EQ(start % 4, 0u);
    const auto get16 = [&](std::size_t at) -> std::size_t { return Load16(block.data() + at); };
    const std::size_t length = get16(start);
    // The limit is the end of the parent, not of the block; a child that ran into its parent's
    // neighbour would otherwise go unnoticed.
    ASSERT_LE(start + length, end);
    // The key starts after the six-byte header and runs to the first zero unit.
    std::size_t at = start + 6;
    while (get16(at) != 0) at += 2;
    // Steps over the two-byte terminator and rounds up to a multiple of 4. For "VarFileInfo" at
    // position 0, the 22 bytes of the key end at 28, the terminator at 30, and the value starts at
    // 32.
    at = (at + 2 + 3) & ~std::size_t{3};
    // Type 1 is text, whose value length counts 16-bit units; otherwise it counts bytes.
    const std::size_t valueBytes = get16(start + 4) == 1 ? get16(start + 2) * 2 : get16(start + 2);
    at = (at + valueBytes + 3) & ~std::size_t{3};
    // What is left of the node after its value is its children, one after another.
    while (at < start + length) {
        ExpectAlignedNodes(block, at, start + length);
        // A child's length does not include the padding after it, so the next start is rounded up:
        // a child at 32 with length 30 ends at 62 and the next begins at 64.
        at = (at + get16(at) + 3) & ~std::size_t{3};
    }
}

TEST(Generator, EveryNodeStartsOn32Bits) {
    const Bytes block = StandardBlock();
    ExpectAlignedNodes(block, 0, block.size());
}

TEST(Generator, RefusesANodeTooLongForItsLength) {
    auto tree = verblock::BuildTree(Describe({kJapanese}, {{"041103A4", {}}}));
    // 40,000 characters still fit the value length, which counts units, but they take 80,000
    // bytes, more than the 65,535 a node's own length can state. Cutting that number to 16 bits
    // would produce a block that lies about its shape, so an exception is required.
    Table(tree).children.push_back(verblock::TextNode("Comments", std::string(40000, 'x')));
    EXPECT_THROW(verblock::Serialize(tree), std::length_error);
}

}  // namespace
