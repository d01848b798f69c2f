// The dial the clock shows, owned here: one BMP picture (the design's five
// face-image fields) or one picture with alpha (PNG or SVG), loaded within
// the face's memory budget (core/FaceMemory). Both kinds are judged by one
// rule and fall back to a smaller zoom alike.
#pragma once

#include "AlphaPicture.h"
#include "PictureHandles.h"

#include <QSize>

namespace platform { class ReadOnlyFile; }

#include <cstdint>
#include <memory>
#include <string>

class LoadedDial {
public:
    LoadedDial() = default;
    ~LoadedDial();
    LoadedDial(const LoadedDial&) = delete;
    LoadedDial& operator=(const LoadedDial&) = delete;

    // The face image: all null, or one loaded BMP picture (Region only while applied).
    BmpInfoHolder BmpInfo;
    void* BmpBits = nullptr;  // inside BmpHandle
    BitmapHolder BmpHandle;
    PaletteHolder PalHandle;
    HRGN Region = nullptr;  // the colour key's cut-out, for the window's shape to own

    // How the picture is cut out of the window.
    struct Cut {
        bool colourKey = false;  // TRNS: a BMP's top-left pixel value is cut out everywhere
        bool keyToAlpha = false;  // that cut-out is shown as an alpha picture's
    };

    // Reads the picture at `path` for a face at zoom `asked` (per cent) on
    // screens up to `scale`: 0, or 1 with the reason on stderr, under `name`
    // for a BMP and `path` for a picture with alpha, as the clock always
    // said them. The picture is refused before its pixels are decoded when
    // no zoom down to its own size fits; a smaller one that fits is taken.
    // Anything loaded before is let go first; a failed load leaves nothing.
    int Load(const std::string& path, const std::string& name, double scale, int asked, Cut cut);
    // Lets the picture go; a Region applied is the window's shape's to free.
    void Free();

    bool Empty() const { return !BmpInfo && !alpha_; }
    // A PNG or SVG dial, or a BMP dial cut out by alpha; null otherwise.
    const AlphaPicture* Alpha() const { return alpha_.get(); }
    // In logical pixels; empty without a picture.
    QSize OwnSize() const;
    // The zoom the load found room for.
    int Zoom() const { return zoom_; }

    // The one budget rule: the largest zoom from `asked` down to the
    // picture's own size at which its face fits at `scale`; 0 when none
    // does. Without a picture, `asked`.
    int ZoomThatFits(double scale, int asked) const;
    // The one fallback: that zoom, said on stderr when it is below `asked`.
    int ZoomShown(double scale, int asked, const std::string& name) const;

private:
    static int ZoomWithinBudget(long long width, long long rows, unsigned bitCount, std::uint64_t heldBytes,
                                double scale, int asked);
    int LoadBmp(platform::ReadOnlyFile& file, const std::string& name, double scale, int asked, Cut cut);
    int LoadAlpha(const std::string& path, double scale, int asked);
    // The BMP just read, with its colour-key region, becomes an alpha
    // picture: the outline the region builder found, and nothing else, is kept.
    int TurnCutOutIntoAlpha(const std::string& name, double scale, int asked);

    std::unique_ptr<AlphaPicture> alpha_;
    int zoom_ = 100;
};
