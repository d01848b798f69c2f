/*
 * Runs a drawing against a paint device that holds no pixels and adds up what its calls would
 * cost. MeasureDrawing hands the caller's function a QPainter on that device; QPainter passes
 * transform and pen changes to the engine's updateState, and the shapes to its draw methods. Those
 * reduce a shape to a bounding rectangle and a step count, which Add turns into area and steps
 * using the transform and pen last set. The total is read once the painter has ended.
 */
#include "DrawingCost.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace {

// Sums the device area of every call, clipped to the device, with its pen's
// reach: an upper bound on what a raster engine would touch.
class MeasuringEngine : public QPaintEngine {
public:
    // Claiming all features makes QPainter pass shapes on with the transform and pen as state
    // instead of emulating them, so the mapping to device pixels has to happen here.
    explicit MeasuringEngine(QSize device) : QPaintEngine(AllFeatures), device_(QPoint(0, 0), device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) transform_ = state.transform();
        if (state.state() & DirtyPen) {
            const QPen pen = state.pen();
            // A pen of width 0 still draws a line, so it counts as 1; only NoPen has no reach.
            penReach_ = pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF());
            cosmeticPen_ = pen.isCosmetic();
        }
    }

    void drawPath(const QPainterPath& path) override {
        double length = 0;
        // Curves are measured along their control points, which is never shorter than the curve
        // itself. The jump to a new subpath draws nothing and is left out.
        for (int i = 1; i < path.elementCount(); ++i)
            if (!path.elementAt(i).isMoveTo()) length += Distance(path.elementAt(i - 1), path.elementAt(i));
        Add(path.controlPointRect(), Outline(path.elementCount(), length));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        if (count <= 0) return;
        QPolygonF polygon(count);
        std::copy(points, points + count, polygon.begin());
        // The closing edge counts whatever the mode, so an open polyline is measured as if closed.
        double length = Distance(points[count - 1], points[0]);
        for (int i = 1; i < count; ++i) length += Distance(points[i - 1], points[i]);
        Add(polygon.boundingRect(), Outline(count, length));
    }
    // A picture is read whole to be drawn smaller: its own pixels count too.
    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF& source) override {
        Add(target, source.width() * source.height());
    }
    void drawImage(const QRectF& target, const QImage&, const QRectF& source, Qt::ImageConversionFlags) override {
        Add(target, source.width() * source.height());
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        Add(QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()), 0);
    }

    const DrawingCost& Cost() const { return cost_; }

private:
    double Distance(QPointF from, QPointF to) const {
        const QPointF step = transform_.map(to) - transform_.map(from);
        return std::hypot(step.x(), step.y());
    }
    // The root of the determinant is the transform's mean scale: at a scale of 2 it is √4 = 2, so
    // a pen of 3 counts as 6. Without a pen the width is still taken as 1, because a filled edge
    // is walked too.
    double Outline(int points, double length) const {
        const double width = cosmeticPen_ ? penReach_ : penReach_ * std::sqrt(std::abs(transform_.determinant()));
        return kPixelsPerPoint * points + kPixelsPerOutlinePixel * length * std::max(1.0, width);
    }

    void Add(const QRectF& shape, double steps) {
        // A cosmetic pen is as wide in device pixels, any other is scaled.
        const qreal half = penReach_ / 2;
        QRectF area = cosmeticPen_ ? transform_.mapRect(shape).adjusted(-half, -half, half, half)
                                   : transform_.mapRect(shape.adjusted(-half, -half, half, half));
        area = area.adjusted(-1, -1, 1, 1) & device_;
        // The squared rows win once a shape is narrower than 0.3 of its height: 10 by 1000 pixels
        // counts as 300,000, not 10,000. A shape wholly off the device adds no area but still pays
        // for its call below.
        if (!area.isEmpty())
            cost_.area += std::max(area.width() * area.height(), kPixelsPerSquaredRow * area.height() * area.height());
        cost_.steps += kPixelsPerCall + steps;
    }

    QRectF device_;
    QTransform transform_;
    qreal penReach_ = 1;
    bool cosmeticPen_ = false;
    DrawingCost cost_;
};

class MeasuringDevice : public QPaintDevice {
public:
    explicit MeasuringDevice(QSize size) : size_(size), engine_(size) {}
    ~MeasuringDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    const DrawingCost& Cost() const { return engine_.Cost(); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        constexpr int kDpi = 96;
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / (10 * kDpi);
        case PdmHeightMM: return size_.height() * 254 / (10 * kDpi);
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return kDpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    // Mutable because paintEngine() is const yet must return an engine that the painter can
    // change.
    mutable MeasuringEngine engine_;
};

}  // namespace

DrawingCost MeasureDrawing(QSize device, const std::function<void(QPainter&)>& draw) {
    MeasuringDevice measuring(device);
    QPainter painter(&measuring);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    draw(painter);
    painter.end();
    return measuring.Cost();
}
