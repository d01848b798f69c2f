// Draws the application icon kept in resources/icon/: a 32 x 32 clock face
// in the 16 standard colours with a transparency mask, as an icon file and
// as PNG files for the desktop's icon theme (whole-number enlargements, so
// the pixels stay sharp). Run it to remake them:
//   velmorin-make-icon OUTPUT_FOLDER
#include "bmp_writer.h"
#include "byte_writer.h"
#include "little_endian.h"

#include <QColor>
#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::le::Append16;
using platform::le::Append32;

constexpr int kSize = 32;
constexpr int kBitsPerPixel = 4;
constexpr int kScales[] = {1, 2, 4};  // 32, 64 and 128 pixels for the theme

// The 16 colours of the standard VGA palette, in its order.
constexpr std::array<QRgb, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
enum Colour : std::uint8_t { Black = 0, Gray = 8, Red = 9, Blue = 12, Cyan = 14, White = 15 };

struct Icon {
    std::array<std::array<std::uint8_t, kSize>, kSize> index{};  // [y][x], palette entries
    std::array<std::array<bool, kSize>, kSize> transparent{};
};

// 3 x 5 digits, enough for the four numerals.
struct Glyph {
    char digit;
    std::array<const char*, 5> rows;
};
constexpr Glyph kGlyphs[] = {
    {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}},
    {'3', {"###", "..#", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}},
    {'9', {"###", "#.#", "###", "..#", "###"}},
};

// Top-left corners of the numerals: 12 at the top, 3 right, 6 bottom, 9 left.
struct Numeral {
    const char* text;
    int x, y;
};
constexpr Numeral kNumerals[] = {{"12", 12, 3}, {"3", 25, 14}, {"6", 14, 24}, {"9", 4, 14}};

constexpr double kCentre = (kSize - 1) / 2.0;
constexpr double kFaceRadius = kSize / 2.0;
constexpr double kRimWidth = 1.0;
constexpr double kRingWidth = 1.0;

void Set(Icon& icon, int x, int y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    icon.index[y][x] = colour;
    icon.transparent[y][x] = false;
}

void Line(Icon& icon, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
        Set(icon, x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Text(Icon& icon, const Numeral& numeral) {
    int x = numeral.x;
    for (const char* c = numeral.text; *c != 0; ++c, x += 4) {
        for (const Glyph& g : kGlyphs) {
            if (g.digit != *c) continue;
            for (int row = 0; row < 5; ++row) {
                for (int col = 0; col < 3; ++col) {
                    if (g.rows[row][col] == '#') Set(icon, x + col, numeral.y + row, Blue);
                }
            }
        }
    }
}

Icon Draw() {
    Icon icon;
    for (auto& row : icon.transparent) row.fill(true);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const double d = std::hypot(x - kCentre, y - kCentre);
            if (d > kFaceRadius) continue;
            if (d > kFaceRadius - kRimWidth) {
                Set(icon, x, y, Black);
            } else if (d > kFaceRadius - kRimWidth - kRingWidth) {
                Set(icon, x, y, Gray);
            } else {
                Set(icon, x, y, White);
            }
        }
    }
    for (const Numeral& n : kNumerals) Text(icon, n);

    // The cyan hand leaves the centre to the lower right and bends down.
    const double p0x = 16, p0y = 17, p1x = 21, p1y = 19, p2x = 18, p2y = 23;
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0, u = 1 - t;
        const double x = u * u * p0x + 2 * u * t * p1x + t * t * p2x;
        const double y = u * u * p0y + 2 * u * t * p1y + t * t * p2y;
        Set(icon, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), Cyan);
    }
    // The red hand points to the upper right, two pixels wide.
    Line(icon, 16, 15, 22, 9, Red);
    Line(icon, 17, 15, 23, 9, Red);
    for (int y = 15; y <= 16; ++y) {
        for (int x = 15; x <= 16; ++x) Set(icon, x, y, Black);
    }
    return icon;
}

// One image: the icon directory, then a bottom-up DIB of twice the height
// (the colour pixels, then the 1-bit AND mask, 1 = transparent).
std::vector<std::uint8_t> IconFile(const Icon& icon) {
    // Transparent pixels are black, so the mask alone decides them.
    std::vector<BYTE> pixels = tools::PackRows(kSize, kSize, kBitsPerPixel, [&](int x, int y) {
        return icon.transparent[y][x] ? std::uint8_t{Black} : icon.index[y][x];
    });
    const std::vector<BYTE> mask =
        tools::PackRows(kSize, kSize, 1, [&](int x, int y) { return icon.transparent[y][x] ? 1u : 0u; });
    pixels.insert(pixels.end(), mask.begin(), mask.end());
    tools::BmpImage image{.width = kSize, .height = kSize * 2, .bitCount = kBitsPerPixel,
                          .data = std::move(pixels), .pelsPerMeter = 0};
    for (QRgb c : kPalette)
        image.colours.push_back({static_cast<BYTE>(qBlue(c)), static_cast<BYTE>(qGreen(c)),
                                 static_cast<BYTE>(qRed(c)), 0});
    const std::vector<BYTE> dib = tools::DibBytes(image);

    std::vector<std::uint8_t> out;
    Append16(out, 0);  // reserved
    Append16(out, 1);  // icon
    Append16(out, 1);  // one image
    out.push_back(kSize);
    out.push_back(kSize);
    out.push_back(16);  // colours
    out.push_back(0);
    Append16(out, 1);  // planes
    Append16(out, kBitsPerPixel);
    Append32(out, static_cast<std::uint32_t>(dib.size()));
    Append32(out, 6 + 16);  // image offset
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

QImage Picture(const Icon& icon, int scale) {
    QImage image(kSize * scale, kSize * scale, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int sx = x / scale, sy = y / scale;
            image.setPixel(x, y, icon.transparent[sy][sx] ? qRgba(0, 0, 0, 0)
                                                          : (kPalette[icon.index[sy][sx]] | 0xFF000000u));
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmorin-make-icon OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Icon icon = Draw();

    if (!tools::SaveBytes(folder + "/velmorin.ico", IconFile(icon))) {
        std::fprintf(stderr, "velmorin-make-icon: cannot write %s/velmorin.ico\n", folder.c_str());
        return 1;
    }
    for (int scale : kScales) {
        const int size = kSize * scale;
        const std::string name = folder + "/velmorin-" + std::to_string(size) + ".png";
        if (!Picture(icon, scale).save(QString::fromStdString(name), "PNG")) {
            std::fprintf(stderr, "velmorin-make-icon: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
