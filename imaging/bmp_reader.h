// Reads a BMP file into a DIB section with an optional logical palette.
#pragma once

#include "file.h"
#include "gdi.h"

#include <functional>
#include <string>

// Result codes of ReadBmpFile: the 1000s mean the file could not be found,
// opened or read; the 2000s that its content is not usable.
enum BmpError : int {
    kBmpOk = 0,
    kBmpNotFound = 1010,
    kBmpCannotOpen = 1020,
    kBmpReadFailed = 1030,
    kBmpNotBmp = 2010,
    kBmpPaletteFailed = 2020,
    kBmpDibFailed = 2030,
    kBmpUnsupported = 2040,
    kBmpTooLarge = 2050,
};

// On success returns 0 and hands over the header block (allocated with the
// global operator new; release with FreeBmpInfo),
// the pixel array (owned by the bitmap), the DIB section and, when palette is
// not null, the palette or null. On failure returns an error code, leaves the
// out-parameters untouched and holds nothing.
int ReadBmpFile(const char* fileName, BITMAPINFO** info, void** bits, HBITMAP* bitmap,
                HPALETTE* palette);

// Says, from the headers alone, whether the picture they claim may be read:
// asked once the headers are read and found usable, before anything is
// allocated. A picture it refuses gets kBmpTooLarge.
using BmpAdmission = std::function<bool(const BITMAPINFOHEADER& header)>;

// As ReadBmpFile, with the picture first put to admit (none admits any).
int ReadBmpFile(const char* fileName, BITMAPINFO** info, void** bits, HBITMAP* bitmap,
                HPALETTE* palette, const BmpAdmission& admit);

// As ReadBmpFile, from a file already open: the headers admit judges are
// those of the pixels read, whatever the name comes to mean meanwhile.
int ReadBmpFile(platform::ReadOnlyFile& file, BITMAPINFO** info, void** bits, HBITMAP* bitmap,
                HPALETTE* palette, const BmpAdmission& admit = {});

// Releases a header block handed out by ReadBmpFile; null is allowed.
void FreeBmpInfo(BITMAPINFO* info);

// Short English reason for a result code, for tools and logs.
const char* BmpErrorText(int code);

// What ReadBmpFile hands over, released together when the holder goes. On a
// failure `code` says why and the pointers stay null.
struct BmpReadResult {
    int code = -1;
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;

    explicit BmpReadResult(const std::string& path, bool wantPalette = true, const BmpAdmission& admit = {});
    BmpReadResult(const BmpReadResult&) = delete;
    BmpReadResult& operator=(const BmpReadResult&) = delete;
    ~BmpReadResult();
};
