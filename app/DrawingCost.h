// What drawing a picture would cost, found by drawing it once into a device
// that only measures. Qt SVG cannot be stopped while it draws, so a dial that
// would keep the clock busy for long is refused before it is drawn at all.
#pragma once

#include <QSize>

#include <cstdint>
#include <functional>

class QPainter;

// Each draw call and each point of a path costs as much as painting some
// pixels: their share does not grow with the size drawn at.
inline constexpr double kPixelsPerCall = 2000;
inline constexpr double kPixelsPerPoint = 20;

// The cost of a drawing in pixels painted.
struct DrawingCost {
    double area = 0;   // device pixels the calls cover, overlaps counted again
    double steps = 0;  // the calls and their points
    // Drawn at `areaScale` times as many device pixels.
    double At(double areaScale) const { return area * areaScale + steps; }
};

// The cost of what `draw` paints on a device of `device` pixels.
DrawingCost MeasureDrawing(QSize device, const std::function<void(QPainter&)>& draw);
