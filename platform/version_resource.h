// The system's version-information calls, for an executable that carries its
// version block (published VS_VERSIONINFO layout) in an ELF section.
#pragma once

#include "bmp_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The section that the build fills with the block (cmake/VersionResource.cmake).
// Not dot-prefixed: those names are reserved for the system.
inline constexpr std::string_view kVersionSectionName = "velmorin_version";

// Bytes that GetFileVersionInfoA needs for the file's block: the block and
// room for its strings in the 8-bit (UTF-8) form. 0 when the file is missing,
// unreadable, not a regular file, not ELF, or has no sound block. handle,
// when given, is set to 0.
DWORD GetFileVersionInfoSizeA(const char* fileName, DWORD* handle);

// Copies the block to the start of data and lays out the UTF-8 forms of its
// strings after it. Non-zero on success; 0 when the block cannot be read or
// len is smaller than GetFileVersionInfoSizeA says. handle is not used.
int GetFileVersionInfoA(const char* fileName, DWORD handle, DWORD len, void* data);

// Looks a value up by its path in a buffer filled by GetFileVersionInfoA:
// "\" for the fixed file information, "\VarFileInfo\Translation",
// "\StringFileInfo\041103A4\FileVersion", ... Keys match without regard to
// ASCII case; empty path components are skipped; paths deeper than
// platform::kMaxVersionPathDepth (version_block.h) find nothing. Non-zero
// when the value exists; *value then points into the buffer. *len is the byte
// count for a binary value, and for a text value (wType 1) the UTF-8 byte
// count including the terminator; the text is always terminated. len may be
// null.
int VerQueryValueA(const void* block, const char* subBlock, void** value, unsigned* len);

namespace platform {

// The buffer of GetFileVersionInfoA made from a block already in memory, for
// the fuzz targets and tests. The block is the version block's own bytes
// (root wLength first).
std::size_t VersionBufferSize(std::span<const std::uint8_t> block);  // 0: no sound block
bool FillVersionBuffer(std::span<const std::uint8_t> block, std::span<std::uint8_t> buffer);

// The version block in an ELF image, if any (at most 64 KiB, the most that
// the 16-bit wLength can describe).
std::optional<std::span<const std::uint8_t>> VersionBlockInImage(std::span<const std::uint8_t> image);

}  // namespace platform
