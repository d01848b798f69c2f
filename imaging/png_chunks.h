// The chunks of a PNG file, walked without decoding them. The clock never
// uses a PNG's text, and Qt's reader inflates compressed text while it reads
// the header, before any check of the picture's size: a small file of many
// compressed text chunks would take gigabytes.
#pragma once

#include <cstddef>
#include <vector>

namespace imaging {

// The eight bytes every PNG file starts with.
bool HasPngSignature(const unsigned char* data, std::size_t size);

// The file with its text chunks (tEXt, zTXt, iTXt) and whatever follows IEND
// left out; every other chunk as it was, its CRC still valid. A chunk whose
// length runs past the end of the file goes too, so no reader allocates what
// it claims.
std::vector<unsigned char> PngWithoutText(const unsigned char* data, std::size_t size);

// Whether a chunk before IEND claims more bytes than the file holds.
bool PngIsCutShort(const unsigned char* data, std::size_t size);

// Whether the file holds a text chunk that a reader would inflate: zTXt, or
// iTXt with its compression flag set.
bool PngHasCompressedText(const unsigned char* data, std::size_t size);

}  // namespace imaging
