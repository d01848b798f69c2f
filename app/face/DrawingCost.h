// What drawing a picture would cost, found by drawing it once into a device
// that only measures. Qt SVG cannot be stopped while it draws, so a dial that
// would keep the clock busy for long is refused before it is drawn at all.
#pragma once

#include <QSize>

#include <cstdint>
#include <functional>

class QPainter;

// Each draw call, each point of a path, each device pixel of a path's
// outline (for its width) and each character of text cost as much as
// painting some pixels: an outline is walked along its length, and a
// character is laid out and drawn as a path of its own. Text reaches the
// device as glyph paths, so its characters are counted by the caller
// (velmorin_svg_cost_calibration).
inline constexpr double kPixelsPerCall = 2000;
inline constexpr double kPixelsPerPoint = 20;
inline constexpr double kPixelsPerOutlinePixel = 8;
inline constexpr double kPixelsPerCharacter = 10000;
// Qt's antialiasing rasterizer walks a shape's outline once for each band
// of rows it fills, and the bands grow no taller with the shape: a shape
// spanning n rows costs at least as much as painting 0.3 n² pixels, which
// for a thin one is far more than its area (a 7-pixel wide dial 180,000
// rows tall took 3 s).
inline constexpr double kPixelsPerSquaredRow = 0.3;

// The cost of a drawing in pixels painted.
struct DrawingCost {
    // What grows with the device's area: the pixels the calls cover,
    // overlaps counted again, or for a thin shape its rows squared.
    double area = 0;
    double steps = 0;  // the calls, their points and outlines, text
    // Drawn at `areaScale` times as many device pixels.
    double At(double areaScale) const { return area * areaScale + steps; }
};

// The cost of what `draw` paints on a device of `device` pixels.
DrawingCost MeasureDrawing(QSize device, const std::function<void(QPainter&)>& draw);
