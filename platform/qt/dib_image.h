// A DIB section drawn into a QImage: what the paint's BitBlt of the picture
// puts on the screen.
#pragma once

#include "gdi.h"

#include <QImage>

// The picture top row first, colour table applied for 1, 4 and 8 bits,
// 16 bits read as 5-5-5 and 24/32 bits as blue, green, red. Format_RGB32,
// the picture's width by its number of rows; a null image for a null handle.
QImage DibToQImage(const DibSection* dib);

// The same picture as Format_ARGB32_Premultiplied, opaque inside `kept` and
// fully transparent outside it: the colour-key outline carried in alpha, for
// a compositor that blends a 32-bit window but does not draw the X Shape. A
// null region keeps the whole picture, as a window without one shows it.
QImage DibToImageWithin(const DibSection* dib, const RegionData* kept);
