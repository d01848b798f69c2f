#include "LoadedDial.h"

#include "FaceMemory.h"
#include "bmp_reader.h"
#include "dib_image.h"
#include "dib_pixels.h"
#include "file.h"

#include <cstdio>
#include <optional>

LoadedDial::~LoadedDial() = default;

int LoadedDial::ZoomWithinBudget(long long width, long long rows, unsigned bitCount, std::uint64_t heldBytes,
                                 double scale, int asked) {
    return ScaleWithinBudgetBeside(width, rows, bitCount, scale, asked, heldBytes);
}

int LoadedDial::ZoomThatFits(double scale, int asked) const {
    if (alpha_) {
        const QSize own = alpha_->Size();
        return ZoomWithinBudget(own.width(), own.height(), kBitsPerAlphaPixel, alpha_->HeldBytes(), scale, asked);
    }
    if (!BmpInfo) return asked;
    const BITMAPINFOHEADER& picture = BmpInfo->bmiHeader;
    return ZoomWithinBudget(picture.biWidth, BmpRowCount(picture), picture.biBitCount, 0, scale, asked);
}

int LoadedDial::ZoomShown(double scale, int asked, const std::string& name) const {
    const int fitting = ZoomThatFits(scale, asked);
    if (fitting != 0 && fitting != asked)
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory at %d%%; shown at %d%%\n",
                     name.c_str(), asked, fitting);
    return fitting;
}

QSize LoadedDial::OwnSize() const {
    if (alpha_) return alpha_->Size();
    if (!BmpInfo) return {};
    // A top-down picture has a negative height; its rows still count. The
    // reader delivers no picture taller than an int.
    const BITMAPINFOHEADER& header = BmpInfo->bmiHeader;
    return {header.biWidth, static_cast<int>(BmpRowCount(header))};
}

void LoadedDial::Free() {
    Region = nullptr;  // the window's shape owns it once applied
    BmpInfo.reset();
    BmpBits = nullptr;
    BmpHandle.reset();
    PalHandle.reset();
    alpha_.reset();
}

int LoadedDial::Load(const std::string& path, const std::string& name, double scale, int asked, Cut cut) {
    Free();
    // Opened once and without waiting: a pipe, a device or a folder is no
    // dial and fails at once, and the BMP reader decodes the very file
    // whose size it judged, whatever the name comes to mean meanwhile.
    std::optional<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path.c_str());
    if (!file) {
        if (platform::PathExists(path.c_str()))
            std::fprintf(stderr, "velmorin: %s: not a regular file that can be read\n", name.c_str());
        return 1;
    }
    if (!AlphaPicture::IsAlphaPictureFile(path)) return LoadBmp(*file, name, scale, asked, cut);
    file.reset();
    return LoadAlpha(path, scale, asked);
}

int LoadedDial::LoadBmp(platform::ReadOnlyFile& file, const std::string& name, double scale, int asked, Cut cut) {
    // A file of a few bytes can claim a picture whose face would take all
    // memory: refused before its pixels are decoded.
    const BmpAdmission fits = [&](const BITMAPINFOHEADER& claimed) {
        return ZoomWithinBudget(claimed.biWidth, BmpRowCount(claimed), claimed.biBitCount, 0, scale, asked) != 0;
    };
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    const int read = ReadBmpFile(file, &info, &bits, &bitmap, &palette, fits);
    if (read == kBmpTooLarge)
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory\n", name.c_str());
    if (read != kBmpOk) return 1;
    BmpInfo.reset(info);
    BmpBits = bits;
    BmpHandle.reset(bitmap);
    PalHandle.reset(palette);
    if (cut.colourKey) {
        const int transparent = GetDibPixel(BmpInfo, BmpBits, 0, 0);
        Region = CreateRegionFromDib(BmpInfo, BmpBits, transparent);
        if (cut.keyToAlpha) return TurnCutOutIntoAlpha(name, scale, asked);
    }
    zoom_ = ZoomShown(scale, asked, name);
    return 0;
}

int LoadedDial::LoadAlpha(const std::string& path, double scale, int asked) {
    std::string reason;
    std::unique_ptr<AlphaPicture> picture =
        AlphaPicture::Load(path, scale, reason, [&](QSize own, std::uint64_t heldBytes) {
            return ZoomWithinBudget(own.width(), own.height(), kBitsPerAlphaPixel, heldBytes, scale, asked) != 0;
        });
    if (!picture) {
        std::fprintf(stderr, "velmorin: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    alpha_ = std::move(picture);
    zoom_ = ZoomShown(scale, asked, path);
    return 0;
}

int LoadedDial::TurnCutOutIntoAlpha(const std::string& name, double scale, int asked) {
    std::unique_ptr<AlphaPicture> picture = AlphaPicture::FromImage(DibToImageWithin(BmpHandle.get(), Region));
    if (Region) DeleteObject(Region);  // the alpha picture's own outline replaces it
    Free();
    if (!picture) {
        std::fprintf(stderr, "velmorin: %s: no memory for the picture\n", name.c_str());
        return 1;
    }
    alpha_ = std::move(picture);
    // Its face holds 32-bit pixels, more than the BMP's may have.
    zoom_ = ZoomShown(scale, asked, name);
    if (zoom_ == 0) {
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory\n", name.c_str());
        Free();
        return 1;
    }
    return 0;
}
