#include "version/Verinfo.h"

#include "platform/memory.h"
#include "platform/version_resource.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Both the names looked up in the block and the order of the fields.
constexpr std::array<const char*, 12> kKeys{
    "Comments",       "CompanyName",      "FileDescription", "FileVersion",
    "InternalName",   "LegalCopyright",   "LegalTrademarks", "OriginalFilename",
    "PrivateBuild",   "ProductName",      "ProductVersion",  "SpecialBuild",
};

constexpr std::size_t kTranslationEntryBytes = 4;  // language word, code page word

std::array<std::string VerInfo::*, 12> KeyFields() {
    return {&VerInfo::Comments,       &VerInfo::CompanyName,    &VerInfo::FileDescription,
            &VerInfo::FileVersion,    &VerInfo::InternalName,   &VerInfo::LegalCopyright,
            &VerInfo::LegalTrademarks, &VerInfo::OriginalFilename, &VerInfo::PrivateBuild,
            &VerInfo::ProductName,    &VerInfo::ProductVersion, &VerInfo::SpecialBuild};
}

}  // namespace

std::string VersionTablePrefix(unsigned language, unsigned codePage) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04X%04X\\", language & 0xFFFF, codePage & 0xFFFF);
    return prefix;
}

VerInfo::VerInfo() : Failed(false) { Clear(); }

void VerInfo::Clear() {
    for (std::string VerInfo::*field : KeyFields()) (this->*field).clear();
}

void VerInfo::ReadFrom(std::string fileName) {
    std::array<std::string, kKeys.size()> results;
    Clear();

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
    const auto* entry = static_cast<const unsigned char*>(value);
    const unsigned language = entry[0] | (entry[1] << 8);
    const unsigned codePage = entry[2] | (entry[3] << 8);
    const std::string prefix = VersionTablePrefix(language, codePage);

    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const std::string path = std::string("\\StringFileInfo\\") + prefix + kKeys[i];
        if (VerQueryValueA(buffer.data(), path.c_str(), &value, &length) != 0) {
            // Bounded by the length: a key filed as binary need not be terminated.
            const auto* text = static_cast<const char*>(value);
            results[i].assign(text, ::strnlen(text, length));
        }
    }

    const auto fields = KeyFields();
    for (std::size_t i = 0; i < fields.size(); ++i) this->*fields[i] = std::move(results[i]);
    FileName = std::move(fileName);
    Failed = false;
}
