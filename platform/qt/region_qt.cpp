#include "region_qt.h"

#include <QRect>
#include <QVector>

QRegion RegionToQRegion(const RegionData* region) {
    QRegion result;
    if (region == nullptr || region->rects.empty()) return result;
    // The rectangles are already y-x banded, the form setRects takes as is,
    // so the region is built in one pass without any union.
    QVector<QRect> rects;
    rects.reserve(static_cast<qsizetype>(region->rects.size()));
    for (const RECT& r : region->rects) rects.append(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    result.setRects(rects.constData(), static_cast<int>(rects.size()));
    return result;
}
