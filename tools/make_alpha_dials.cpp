// Draws the sample dials with alpha that ship in resources/dials/: a PNG
// round face with a soft edge and a soft shadow, and an SVG face. Run it to
// remake them: velmorin-make-alpha-dials OUTPUT_FOLDER
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Leaves room for the shadow: the centre is at (232 - 5 - 1) / 2 = 113, the shadow's at (118,
// 120), and with a reach of 110 it ends at 228 and 230, inside the last pixel, 231.
constexpr int kPngSide = 232;
constexpr double kFaceRadius = 100;
constexpr double kRimWidth = 6;
constexpr double kShadowDx = 5, kShadowDy = 7;
constexpr double kShadowBlur = 10;     // the shadow fades over twice this
constexpr double kShadowOpacity = 0.5;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// An S-shaped ramp that is flat at both ends, so a fade shows no visible edge where it starts or
// stops. Input outside 0 to 1 is clamped; 0.25 gives about 0.16.
double Smooth(double v) {
    v = Clamp01(v);
    return v * v * (3 - 2 * v);
}

// Straight (not premultiplied) colour and its coverage.
struct Paint {
    double r, g, b, a;
};

// Half-covering face over black at 0.5 gives a coverage of 0.75 and two thirds of the face's
// colour, since the sum is divided by the total coverage to stay straight.
Paint Over(const Paint& top, const Paint& below) {
    const double a = top.a + below.a * (1 - top.a);
    // Where both layers are empty the division below would be 0 / 0.
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](double t, double u) { return (t * top.a + u * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

QImage SoftShadowDial() {
    // The new image's pixels are uninitialised; the loops below write each of them.
    QImage image(kPngSide, kPngSide, QImage::Format_ARGB32);
    const double centre = (kPngSide - kShadowDx - 1) / 2.0;
    for (int y = 0; y < kPngSide; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPngSide; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            const double ds = std::hypot(x - centre - kShadowDx, y - centre - kShadowDy);
            // Full strength up to 90 pixels from the shadow's centre, half of it at 100 and
            // nothing from 110 on.
            const Paint shadow{0, 0, 0, kShadowOpacity * Smooth((kFaceRadius + kShadowBlur - ds) / (2 * kShadowBlur))};
            // A pixel-wide ramp at the rim: the soft edge.
            const double cover = Clamp01(kFaceRadius + 0.5 - d);
            // Goes from 0 at a distance of 93.5 to 1 at 94.5, so face and rim blend over one
            // pixel.
            const double rim = Clamp01(d - (kFaceRadius - kRimWidth) + 0.5);
            const double light = 1 - 0.25 * (d / kFaceRadius);  // a little darker towards the rim
            const Paint face{0.98 * light * (1 - rim) + 0.15 * rim, 0.95 * light * (1 - rim) + 0.22 * rim,
                             0.86 * light * (1 - rim) + 0.35 * rim, cover};
            const Paint p = Over(face, shadow);
            // Format_ARGB32 holds straight colour, as Over returns it, so nothing is multiplied by
            // alpha here.
            row[x] = qRgba(static_cast<int>(std::lround(p.r * 255)), static_cast<int>(std::lround(p.g * 255)),
                           static_cast<int>(std::lround(p.b * 255)), static_cast<int>(std::lround(p.a * 255)));
        }
    }
    return image;
}

// SVG Tiny, as Qt SVG draws it: gradients and shapes, no filters and no text.
constexpr char kVectorDial[] = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny"
     width="200" height="200" viewBox="0 0 200 200">
  <title>Velmorin vector dial</title>
  <defs>
    <radialGradient id="shadow" cx="104" cy="106" r="98" gradientUnits="userSpaceOnUse">
      <stop offset="0.85" stop-color="#000000" stop-opacity="0.45"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="face" cx="80" cy="70" r="120" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#f4f8ff"/>
      <stop offset="1" stop-color="#a9bdd6"/>
    </radialGradient>
  </defs>
  <circle cx="104" cy="106" r="98" fill="url(#shadow)"/>
  <circle cx="98" cy="98" r="88" fill="url(#face)" stroke="#23344f" stroke-width="6"/>
  <circle cx="98" cy="98" r="70" fill="none" stroke="#23344f" stroke-opacity="0.25" stroke-width="1.5"/>
  <path d="M98 14 L98 26 M182 98 L170 98 M98 182 L98 170 M14 98 L26 98"
        stroke="#23344f" stroke-width="4" stroke-linecap="round"/>
</svg>
)svg";

}  // namespace

int main(int argc, char** argv) {
    // Comes before the argument check because Qt takes its own options out of argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmorin-make-alpha-dials OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The folder must already exist, as saving does not create it.
    if (!SoftShadowDial().save(folder + QStringLiteral("/soft-shadow.png"), "PNG")) {
        std::fprintf(stderr, "cannot write soft-shadow.png\n");
        return 1;
    }
    QFile svg(folder + QStringLiteral("/vector.svg"));
    // The size less one leaves out the string's terminator; a shorter write counts as a failure.
    if (!svg.open(QIODevice::WriteOnly) || svg.write(kVectorDial) != static_cast<qint64>(sizeof kVectorDial - 1)) {
        std::fprintf(stderr, "cannot write vector.svg\n");
        return 1;
    }
    return 0;
}
