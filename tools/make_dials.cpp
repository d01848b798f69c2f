// Draws the sample dials that ship in resources/: the default 8-bit round
// face, a 24-bit face, an RLE8 copy of the default and a square face with
// holes. Run it to remake them: velmorin-make-dials OUTPUT_FOLDER
#include "bmp_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// An 8-bit picture, top row first in `pixels`.
struct Indexed {
    int width, height;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> pixels;
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::vector<RGBQUAD> ColourTable(const std::vector<Rgb>& palette) {
    std::vector<RGBQUAD> table;
    for (const Rgb& c : palette) table.push_back({c.b, c.g, c.r, 0});
    return table;
}

tools::BmpImage EncodeRgb8(const Indexed& p) {
    return {.width = p.width, .height = p.height, .bitCount = 8, .colours = ColourTable(p.palette),
            .data = tools::PackRows(p.width, p.height, 8, [&](int x, int y) {
                return p.pixels[static_cast<std::size_t>(y) * p.width + x];
            })};
}

// Encoded runs only, one end of line per row and an end of bitmap.
tools::BmpImage EncodeRle8(const Indexed& p) {
    std::vector<std::uint8_t> data;
    for (int y = p.height - 1; y >= 0; --y) {
        const std::uint8_t* line = &p.pixels[static_cast<std::size_t>(y) * p.width];
        for (int x = 0; x < p.width;) {
            int n = 1;
            while (x + n < p.width && n < 255 && line[x + n] == line[x]) ++n;
            data.push_back(static_cast<std::uint8_t>(n));
            data.push_back(line[x]);
            x += n;
        }
        data.push_back(0);
        data.push_back(y == 0 ? 1 : 0);
    }
    return {.width = p.width, .height = p.height, .bitCount = 8, .compression = BI_RLE8,
            .colours = ColourTable(p.palette), .data = std::move(data)};
}

tools::BmpImage EncodeRgb24(int width, int height, const std::vector<Rgb>& pixels) {
    return {.width = width, .height = height, .bitCount = 24,
            .data = tools::PackRows(width, height, 24, [&](int x, int y) {
                const Rgb& c = pixels[static_cast<std::size_t>(y) * width + x];
                return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
            })};
}

constexpr double kPi = 3.14159265358979323846;

// The default dial: an ivory face in a steel rim, with a navy ring where the
// clock's white hour marks sit and fine minute ticks, on a magenta ground
// that transparency cuts away.
Indexed RoundDial(int size) {
    enum : std::uint8_t { Ground, Rim, RimLight, Face, Ring, Tick, Shadow };
    Indexed p{size, size, {}, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size, Ground)};
    p.palette = {{255, 0, 255}, {70, 78, 92}, {180, 188, 200}, {250, 246, 232},
                 {28, 40, 84}, {120, 120, 130}, {214, 208, 190}};
    p.palette.resize(256, Rgb{0, 0, 0});
    const double c = (size - 1) / 2.0;
    const double outer = size / 2.0 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, d = std::hypot(dx, dy);
            const double r = d / outer;
            std::uint8_t v = Ground;
            if (r <= 1.0) v = (r > 0.93) ? ((dx + dy < 0) ? RimLight : Rim)
                            : (r > 0.90)  ? Shadow
                            : (r > 0.62 && r < 0.78) ? Ring
                                                     : Face;
            p.at(x, y) = v;
        }
    for (int i = 0; i < 60; ++i) {  // minute ticks between the ring and the rim
        const double a = i / 60.0 * 2 * kPi;
        const double from = (i % 5 == 0) ? 0.80 : 0.83, to = 0.88;
        for (double t = from; t <= to; t += 0.5 / outer) {
            const int x = static_cast<int>(std::lround(c + std::sin(a) * t * outer));
            const int y = static_cast<int>(std::lround(c - std::cos(a) * t * outer));
            p.at(x, y) = Tick;
            if (i % 5 == 0) p.at(x + 1, y) = Tick;
        }
    }
    return p;
}

// A square face whose four corner windows are holes of the ground colour.
Indexed SquareWithHoles(int size) {
    enum : std::uint8_t { Ground, Frame, Face, Ring };
    Indexed p{size, size, {}, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size, Ground)};
    p.palette = {{0, 255, 0}, {40, 40, 48}, {236, 236, 240}, {150, 30, 40}};
    p.palette.resize(256, Rgb{0, 0, 0});
    const int border = size / 16, hole = size / 8;
    for (int y = border; y < size - border; ++y)
        for (int x = border; x < size - border; ++x) {
            const bool edge = x < 2 * border || y < 2 * border || x >= size - 2 * border || y >= size - 2 * border;
            p.at(x, y) = edge ? Frame : Face;
        }
    for (int cy : {3 * border, size - 3 * border - hole})
        for (int cx : {3 * border, size - 3 * border - hole})
            for (int y = cy; y < cy + hole; ++y)
                for (int x = cx; x < cx + hole; ++x) p.at(x, y) = Ground;
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - c, y - c) / (size / 2.0);
            if (r > 0.64 && r < 0.76 && p.at(x, y) == Face) p.at(x, y) = Ring;
        }
    return p;
}

// A 24-bit face with a soft radial shade: many colours, so the region and
// the copy work on true-colour pixels.
std::vector<Rgb> ShadedDial(int size) {
    std::vector<Rgb> px(static_cast<std::size_t>(size) * size, Rgb{0, 0, 0});
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - c, y - c) / (size / 2.0 - 1);
            if (r > 1.0) continue;  // pure black ground
            const double shade = 1.0 - 0.35 * r * r;
            Rgb v{static_cast<std::uint8_t>(120 + 120 * shade), static_cast<std::uint8_t>(170 + 80 * shade),
                  static_cast<std::uint8_t>(200 + 55 * shade)};
            if (r > 0.62 && r < 0.78) v = {30, 60, 110};
            if (r > 0.94) v = {60, 60, 70};
            px[static_cast<std::size_t>(y) * size + x] = v;
        }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmorin-make-dials OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Indexed round = RoundDial(200);
    const int size24 = 220;
    bool ok = tools::SaveBmp(dir + "/DEFAULT.BMP", EncodeRgb8(round)) &&
              tools::SaveBmp(dir + "/round-rle8.bmp", EncodeRle8(round)) &&
              tools::SaveBmp(dir + "/shaded-24bit.bmp", EncodeRgb24(size24, size24, ShadedDial(size24))) &&
              tools::SaveBmp(dir + "/square-holes.bmp", EncodeRgb8(SquareWithHoles(192)));
    if (!ok) {
        std::fprintf(stderr, "velmorin-make-dials: cannot write to %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
