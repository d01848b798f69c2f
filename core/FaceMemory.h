// The memory a clock face takes, and the budget it must stay within. A BMP
// file of a few bytes can claim a picture of 32768 x 32768 pixels; the face
// keeps several 32-bit copies of it at the screen's device resolution, and a
// picture the reader accepts could take tens of GiB. A dial the face cannot
// hold within the budget fails to load, as a picture the reader refuses does.
#pragma once

#include <cstdint>
#include <optional>

inline constexpr std::uint64_t kFaceMemoryBudget = std::uint64_t{256} << 20;

// What the face of a width x rows picture of bitCount bits per pixel holds at
// once on a screen of this device pixel ratio: the picture's pixel memory,
// the picture as 32-bit pixels and, at the window's device size, the picture
// spread over them (when that size differs), the ground, the frame, what the
// screen shows, the window system's backing store and a ground drawn anew
// beside the old. Saturates at the largest value; a ratio that is not
// positive gives the largest value too.
std::uint64_t FaceMemoryBytes(long long width, long long rows, unsigned bitCount, double devicePixelRatio);

// The rows of a top-down picture (a negative height) count alike.
bool FaceFitsMemoryBudget(long long width, long long height, unsigned bitCount, double devicePixelRatio);

// The largest zoom (per cent) from scalePercent down to the picture's own
// size at which the face fits within the budget; a zoom below 100 is taken
// only as asked. 0 when none does: the picture does not fit at all.
int ScaleWithinBudget(long long width, long long height, unsigned bitCount, double devicePixelRatio,
                      int scalePercent);

struct PictureSize {
    long long width = 0;
    long long height = 0;  // as the file gives it: negative for a top-down picture
    unsigned bitCount = 0;
};

// The size that a BMP file's headers claim, read without its pixels; nothing
// when the file cannot be read as a BMP file (the reader then says why).
std::optional<PictureSize> ReadPictureSize(const char* fileName);

// False only for a picture whose headers claim a face beyond the budget at
// every zoom ScaleWithinBudget may take.
bool PictureFileFitsMemoryBudget(const char* fileName, double devicePixelRatio, int scalePercent = 100);

// As ScaleWithinBudget, for a picture whose decoder keeps `heldBytes` beside
// the face (an SVG drawing's nodes and embedded pictures): the face and
// those bytes share the one budget.
int ScaleWithinBudgetBeside(long long width, long long height, unsigned bitCount, double devicePixelRatio,
                            int scalePercent, std::uint64_t heldBytes);
