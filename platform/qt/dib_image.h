// A DIB section drawn into a QImage: what the paint's BitBlt of the picture
// puts on the screen.
#pragma once

#include "gdi.h"

#include <QImage>

// The picture top row first, colour table applied for 1, 4 and 8 bits,
// 16 bits read as 5-5-5 and 24/32 bits as blue, green, red. Format_RGB32,
// the picture's width by its number of rows; a null image for a null handle.
QImage DibToQImage(const DibSection* dib);
