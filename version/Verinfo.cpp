/*
 * Fills the fields of VerInfo from a file's version resource. ReadFrom fetches the whole block
 * into a buffer, takes language and code page from the first translation entry and looks up each
 * key in the string table they name. One table pairs keys with fields, and both clearing and
 * reading walk it. Results gather in a local array and reach the object only at the end, so a
 * failure on the way leaves the strings empty.
 */
#include "Verinfo.h"

#include "little_endian.h"
#include "memory.h"
#include "version_resource.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t kTranslationEntryBytes = 4;  // language word, code page word

// The strings looked up in the block, in the order of the fields.
struct VersionString {
    const char* key;
    std::string VerInfo::*field;
};

// A new string needs a field and an entry here; the loops and the results array take their size
// from this table.
constexpr VersionString kVersionStrings[] = {
    {.key = "Comments", .field = &VerInfo::Comments},
    {.key = "CompanyName", .field = &VerInfo::CompanyName},
    {.key = "FileDescription", .field = &VerInfo::FileDescription},
    {.key = "FileVersion", .field = &VerInfo::FileVersion},
    {.key = "InternalName", .field = &VerInfo::InternalName},
    {.key = "LegalCopyright", .field = &VerInfo::LegalCopyright},
    {.key = "LegalTrademarks", .field = &VerInfo::LegalTrademarks},
    {.key = "OriginalFilename", .field = &VerInfo::OriginalFilename},
    {.key = "PrivateBuild", .field = &VerInfo::PrivateBuild},
    {.key = "ProductName", .field = &VerInfo::ProductName},
    {.key = "ProductVersion", .field = &VerInfo::ProductVersion},
    {.key = "SpecialBuild", .field = &VerInfo::SpecialBuild},
};

}  // namespace

std::string VersionTablePrefix(unsigned language, unsigned codePage) {
    char prefix[16];
    // The masks hold each number to four digits, so eight digits, the backslash and the terminator
    // take 10 of the 16 bytes.
    std::snprintf(prefix, sizeof prefix, "%04X%04X\\", language & 0xFFFF, codePage & 0xFFFF);
    return prefix;
}

VerInfo::VerInfo() : Failed(false) { Clear(); }

void VerInfo::Clear() {
    for (const VersionString& string : kVersionStrings) (this->*string.field).clear();
}

void VerInfo::ReadFrom(std::string fileName) {
    std::array<std::string, std::size(kVersionStrings)> results;
    Clear();

    // The strings are already empty by now, so only the name and the flag are left to set.
    auto fail = [this] {
        FileName.clear();
        Failed = true;
    };

    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(fileName.c_str(), &handle);
    if (size == 0) return fail();
    platform::FixedBlock buffer = platform::FixedBlock::Allocate(size);
    if (!buffer) return fail();
    if (GetFileVersionInfoA(fileName.c_str(), 0, size, buffer.data()) == 0) return fail();

    void* value = nullptr;
    unsigned length = 0;
    // A value too short for one entry is treated like a missing one rather
    // than read past its end.
    if (VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length) == 0 ||
        length < kTranslationEntryBytes) {
        return fail();
    }
    // Points into buffer, which must outlive each use of it. The bytes 11 04 A4 03 load as 0x0411
    // and 0x03A4 and give the prefix "041103A4\".
    const auto* entry = static_cast<const std::uint8_t*>(value);
    const unsigned language = platform::le::Load16(entry);
    const unsigned codePage = platform::le::Load16(entry + 2);
    const std::string prefix = VersionTablePrefix(language, codePage);

    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string path = std::string("\\StringFileInfo\\") + prefix + kVersionStrings[i].key;
        if (VerQueryValueA(buffer.data(), path.c_str(), &value, &length) != 0) {
            // Bounded by the length: a key filed as binary need not be terminated.
            const auto* text = static_cast<const char*>(value);
            results[i].assign(text, ::strnlen(text, length));
        }
    }

    for (std::size_t i = 0; i < results.size(); ++i) this->*kVersionStrings[i].field = std::move(results[i]);
    // Moved last, after its final use. As fileName is a copy, a caller may pass this object's own
    // FileName.
    FileName = std::move(fileName);
    Failed = false;
}
