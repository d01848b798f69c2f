// A region handed to a widget: what SetWindowRgn does, through QWidget::setMask.
#pragma once

#include "gdi.h"

#include <QRegion>

// The same set of pixels; an empty QRegion for a null or empty region.
QRegion RegionToQRegion(const RegionData* region);
