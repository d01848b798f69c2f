// Draws the two button glyphs of the settings dialog that ship in
// resources/glyphs/: a green check mark for OK and a double one for Apply.
// Each is a 16-colour bitmap of two cells side by side, the enabled look and
// the disabled look, on an olive ground that the button draws transparent.
// Run it to remake them: velmorin-make-glyphs OUTPUT_FOLDER
#include "bmp_writer.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The sixteen colours of the standard palette, in its order.
enum Colour : std::uint8_t {
    Black, Maroon, Green, Olive, Navy, Purple, Teal, Grey,
    Silver, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White
};
constexpr std::uint8_t kPalette[16][3] = {  // red, green, blue
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},     {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

constexpr int kCellWidth = 18;    // one look; the bitmap holds two side by side
constexpr int kApplyHeight = 19;  // OK is as high as its art, 18

// The enabled look, one string per row: ' ' ground, 'g' green, 'l' lime.
using Art = std::vector<std::string>;

const Art kCheck = {  // 18 x 18
    "                  ",
    "                  ",
    "                  ",
    "              g   ",
    "             glg  ",
    "            glgg  ",
    "           glgg   ",
    "  g       glgg    ",
    " glg     glgg     ",
    " gllg   glgg      ",
    "  gllg glgg       ",
    "   gllglgg        ",
    "    glllgg        ",
    "     gllg         ",
    "      gg          ",
    "                  ",
    "                  ",
    "                  ",
};

// Apply's double mark: two small checks, the front one lower left.
const Art kSmallCheck = {  // 10 x 9
    "        g ",
    "       glg",
    "      glgg",
    "g    glgg ",
    "glg glgg  ",
    "gllglgg   ",
    " glllg    ",
    "  glg     ",
    "   g      ",
};

// Lays the pieces on a ground of the given size, later ones in front; a
// piece in front clears a one-pixel gap around itself so the two read apart.
struct Piece {
    const Art& art;
    int left, top;
};
Art Compose(int width, int height, std::initializer_list<Piece> pieces) {
    Art out(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), ' '));
    for (const Piece& p : pieces) {
        const int h = static_cast<int>(p.art.size());
        auto at = [&](int x, int y) {
            return y >= 0 && y < h && x >= 0 && x < static_cast<int>(p.art[y].size()) ? p.art[y][x] : ' ';
        };
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= static_cast<int>(p.art[0].size()); ++x) {
                const int ox = p.left + x, oy = p.top + y;
                if (ox < 0 || oy < 0 || ox >= width || oy >= height) continue;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) near = near || at(x + dx, y + dy) != ' ';
                if (at(x, y) != ' ') out[oy][ox] = at(x, y);
                else if (near) out[oy][ox] = ' ';
            }
    }
    return out;
}

using Pixels = std::vector<std::vector<std::uint8_t>>;  // [row][column], top row first

// Enabled cell from the art; the disabled cell is the same shape in grey
// with a white shadow one pixel down and right, as disabled buttons look.
Pixels Glyph(const Art& art) {
    const int height = static_cast<int>(art.size());
    Pixels px(static_cast<std::size_t>(height), std::vector<std::uint8_t>(2 * kCellWidth, Olive));
    auto inShape = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kCellWidth && y < height && art[y][x] != ' ';
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kCellWidth; ++x) {
            const char c = art[y][x];
            if (c == 'g') px[y][x] = Green;
            if (c == 'l') px[y][x] = Lime;
            if (inShape(x, y)) px[y][kCellWidth + x] = Grey;
            else if (inShape(x - 1, y - 1)) px[y][kCellWidth + x] = White;
        }
    return px;
}

// A 16-colour bitmap that lists all sixteen colours as important.
tools::BmpImage Encode4Bit(const Pixels& px) {
    const int height = static_cast<int>(px.size());
    const int width = static_cast<int>(px[0].size());
    tools::BmpImage image{.width = width, .height = height, .bitCount = 4,
                          .data = tools::PackRows(width, height, 4, [&](int x, int y) { return px[y][x]; }),
                          .pelsPerMeter = 0, .importantColours = 16};
    for (const auto& c : kPalette) image.colours.push_back({c[2], c[1], c[0], 0});
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = tools::SaveBmp(folder + "/ok.bmp", Encode4Bit(Glyph(kCheck))) &&
                    tools::SaveBmp(folder + "/apply.bmp", Encode4Bit(Glyph(Compose(kCellWidth, kApplyHeight, {{kSmallCheck, 8, 2}, {kSmallCheck, 0, 8}}))));
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
