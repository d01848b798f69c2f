// The drawing cost of SVG dials against the time drawing them takes, for
// the bound kMostDrawingCost: drawings of each kind the measuring device
// counts (large translucent shapes, gradients, wide strokes, many small
// elements, long paths, shapes spanning many rows, text), each printed with its cost, the time of one
// drawing and the nanoseconds per unit of cost. Runs on the offscreen
// platform:  velmorin_svg_cost_calibration
#include "DrawingCost.h"
#include "SvgDialCheck.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Side of every document and of the image it is drawn on. The rectangle and stroke bodies below
// spell the same 2000 out, so they must change with it.
constexpr int kSide = 2000;

std::string Svg(const std::string& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(kSide) + "' height='" +
           std::to_string(kSide) + "'><defs><radialGradient id='g' cx='0.5' cy='0.5' r='0.5'><stop offset='0' stop-color='#f00'/>"
           "<stop offset='1' stop-color='#00f' stop-opacity='0.2'/></radialGradient></defs>" + body + "</svg>";
}

// The generator starts from the same seed on each call, so repeated runs of one build draw the
// same shapes and their figures can be compared.
std::string Repeated(int count, const std::function<std::string(std::mt19937&)>& element) {
    std::mt19937 random(1);
    std::string body;
    for (int i = 0; i < count; ++i) body += element(random);
    return body;
}

int Coordinate(std::mt19937& random) { return static_cast<int>(random() % kSide); }

// svg holds only the body; the root element is put round it by Svg() in the loop.
struct Drawing {
    const char* name;
    std::string svg;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin as it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.svg=false");
    QGuiApplication app(argc, argv);
    const Drawing drawings[] = {
        {"2000 translucent circles r 200-1000", Repeated(2000, [](std::mt19937& r) {
             // Radii run from 200 to 999, and centres may lie near an edge, so part of a circle
             // can fall outside the image.
             return "<circle cx='" + std::to_string(Coordinate(r)) + "' cy='" + std::to_string(Coordinate(r)) +
                    "' r='" + std::to_string(200 + r() % 800) + "' fill='red' fill-opacity='0.3'/>";
         })},
        {"2000 gradient circles r 200-1000", Repeated(2000, [](std::mt19937& r) {
             return "<circle cx='" + std::to_string(Coordinate(r)) + "' cy='" + std::to_string(Coordinate(r)) +
                    "' r='" + std::to_string(200 + r() % 800) + "' fill='url(#g)'/>";
         })},
        {"500 full-size opaque rectangles", Repeated(500, [](std::mt19937&) {
             // Covers all 4,000,000 pixels each time, 2,000,000,000 in all, so filling outweighs
             // the work per element.
             return std::string("<rect width='2000' height='2000' fill='#336699'/>");
         })},
        {"2000 wide translucent strokes", Repeated(2000, [](std::mt19937& r) {
             return "<line x1='" + std::to_string(Coordinate(r)) + "' y1='0' x2='" + std::to_string(Coordinate(r)) +
                    "' y2='2000' stroke='green' stroke-width='60' stroke-opacity='0.5'/>";
         })},
        {"90000 small circles", Repeated(90000, [](std::mt19937& r) {
             // About 28 pixels each, some 2.5 million together: less than one full image, so the
             // work per element shows.
             return "<circle cx='" + std::to_string(Coordinate(r)) + "' cy='" + std::to_string(Coordinate(r)) +
                    "' r='3' fill='black'/>";
         })},
        {"a path of 400000 points", "<path fill='none' stroke='black' d='M0 0" + Repeated(400000, [](std::mt19937& r) {
             // Yields only the line segments; the literals around the call open and close the one
             // path they share.
             return " L" + std::to_string(Coordinate(r)) + " " + std::to_string(Coordinate(r));
         }) + "'/>"},
        {"1000 thin shapes spanning every row", Repeated(1000, [](std::mt19937& r) {
             // A sliver from (x, 0) down to (x+5, 2000) and (x+1, 2000): about 4,000 pixels of
             // area spread over 2,000 rows.
             const std::string x = std::to_string(Coordinate(r)), side = std::to_string(kSide);
             return "<path d='M" + x + " 0 l5 " + side + " l-4 0 z'/>";
         })},
        {"20000 words of text", Repeated(2000, [](std::mt19937& r) {
             return "<text x='" + std::to_string(Coordinate(r)) + "' y='" + std::to_string(Coordinate(r)) +
                    "' font-size='40'>one two three four five six seven eight nine ten</text>";
         })},
    };
    std::printf("%-40s %14s %10s %12s\n", "drawing", "cost", "ms", "ns per unit");
    for (const Drawing& d : drawings) {
        // Parsed before either timer starts, so the drawing time leaves parsing out.
        QSvgRenderer svg(QByteArray::fromStdString(Svg(d.svg)));
        const QSize size(kSide, kSide);
        // Shared by the measurement and the timed drawing, so cost and time belong to the same
        // painting.
        const auto draw = [&](QPainter& painter) {
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        };
        QElapsedTimer measuring;
        measuring.start();
        SvgDialContent content;
        std::string reason;
        CheckSvgDial(QByteArray::fromStdString(Svg(d.svg)), ~std::uint64_t{0}, content, reason);
        // Text is charged by its character count, on top of what the measured drawing yields.
        const double cost =
            MeasureDrawing(size, draw).At(1) + kPixelsPerCharacter * static_cast<double>(content.characters);
        const qint64 measured = measuring.elapsed();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; clearing it here also keeps that work out of the
        // timing.
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        {
            // The painter is destroyed at the end of this block, so finishing the painting is
            // timed too.
            QPainter painter(&image);
            draw(painter);
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // Milliseconds go back to nanoseconds for the ratio: 1000 ms at a cost of 2,000,000,000
        // prints 0.50.
        std::printf("%-40s %14.0f %10.1f %12.2f   (measured in %lld ms)\n", d.name, cost, ms, ms * 1e6 / cost,
                    static_cast<long long>(measured));
    }
    return 0;
}
