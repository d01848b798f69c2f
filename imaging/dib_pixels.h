// Pixel lookup and the transparency region of a DIB as ReadBmpFile returns it.
#pragma once

#include "gdi.h"

// The raw value of pixel (x, y), y counted from the top; -1 outside the picture.
int GetDibPixel(const BITMAPINFO* info, const void* bits, int x, int y);

// A private copy of the pixel array (biSizeImage bytes) in a fixed block,
// freed with platform::FreeFixedBlock. False, and copy untouched, when the
// block cannot be had.
bool CopyDibBits(const BITMAPINFO* info, const void* bits, unsigned char** copy);

// The region of every pixel whose value differs from transparent, in client
// coordinates. Null for 1 and 4 bits per pixel. The caller owns the region.
HRGN CreateRegionFromDib(const BITMAPINFO* info, const void* bits, int transparent);
