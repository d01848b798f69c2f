// velmorin-bmp: shows dial authors what the clock makes of a BMP file, using
// the clock's own reader and region builder (not Qt's decoder), so that what
// the tool says is what the clock will do.
#include "FaceMemory.h"
#include "bmp_reader.h"
#include "dib_pixels.h"
#include "file.h"
#include "gdi.h"
#include "dib_image.h"
#include "little_endian.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using platform::le::Load16;
using platform::le::Load32;

// These values are the exit statuses promised in kUsage, so a change here needs the same change in
// that text.
constexpr int kExitRead = 0;
constexpr int kExitNotRead = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCannotWrite = 3;
constexpr int kExitTooLarge = 4;

constexpr const char* kUsage =
    "usage: velmorin-bmp FILE [--png OUT.png] [--region] [--mask OUT.png]\n"
    "\n"
    "Reads FILE with the clock's BMP reader and prints its header fields and the\n"
    "reader's result.\n"
    "  --png OUT.png   write the decoded picture as a PNG\n"
    "  --region        print the region the clock cuts with transparency on (the\n"
    "                  top-left pixel's value transparent): bounding box, number\n"
    "                  of rectangles, then one rectangle per line as\n"
    "                  'left top right bottom'\n"
    "  --mask OUT.png  write that region as a black-and-white PNG (black = kept)\n"
    "\n"
    "Exit status: 0 the file reads, 1 it does not (\"error CODE: reason\" on\n"
    "standard error), 2 wrong usage, 3 an output file cannot be written, 4 the\n"
    "clock's face of the picture would not fit in its memory budget at scale 1\n"
    "(the clock refuses it too; its pixels are not read).\n";

// When help is false, file is not empty. With help set, file stays empty and the options must not
// reach Run.
struct Options {
    std::string file;
    std::optional<std::string> png;
    std::optional<std::string> mask;
    bool region = false;
    bool help = false;
};

// Misuse of any kind gives nullopt, which main answers with the usage text. Help is recognised
// only as the sole argument: "a.bmp --help" ends in the branch for unknown options and counts as
// wrong usage.
std::optional<Options> ParseArguments(int argc, char** argv) {
    Options options;
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        options.help = true;
        return options;
    }
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--png" || arg == "--mask") {
            auto& target = arg == "--png" ? options.png : options.mask;
            // The test asks whether the optional is set, so a repeated option is refused, as is
            // one with no argument after it. The following argument is taken as it stands: "--png
            // --region" names an output file "--region" and does not ask for the region.
            if (target || i + 1 >= argc) return std::nullopt;
            target = argv[++i];
        } else if (arg == "--region") {
            if (options.region) return std::nullopt;
            options.region = true;
        } else if (arg.starts_with("-") && arg != "-") {
            return std::nullopt;
        } else {
            // A lone "-" also arrives here and is taken as a file name. A second name is an error
            // and does not replace the first.
            if (haveFile) return std::nullopt;
            options.file = arg;
            haveFile = true;
        }
    }
    // An argument of "" sets haveFile but leaves no usable name, so both conditions are needed.
    if (!haveFile || options.file.empty()) return std::nullopt;
    return options;
}

const char* CompressionName(DWORD compression) {
    switch (compression) {
        case BI_RGB: return "BI_RGB";
        case BI_RLE8: return "BI_RLE8";
        case BI_RLE4: return "BI_RLE4";
        case BI_BITFIELDS: return "BI_BITFIELDS";
        case 4: return "BI_JPEG";
        case 5: return "BI_PNG";
        default: return "unknown";
    }
}

const char* InfoHeaderName(DWORD size) {
    switch (size) {
        case kBmpInfoHeaderSize: return "BITMAPINFOHEADER";
        case kBmpV2HeaderSize: return "BITMAPV2INFOHEADER";
        case kBmpV3HeaderSize: return "BITMAPV3INFOHEADER";
        case kBmpOs2V2HeaderSize: return "OS/2 2.x header";
        case kBmpV4HeaderSize: return "BITMAPV4HEADER";
        case kBmpV5HeaderSize: return "BITMAPV5HEADER";
        default: return "unknown header";
    }
}

// The header fields exactly as the file holds them, before the reader judges
// them. Reads at most the file header and a BITMAPINFOHEADER, and says where
// the file ends early.
void PrintRawHeaders(const std::string& name) {
    auto file = platform::ReadOnlyFile::Open(name.c_str());
    if (!file) return;  // the reader's result says why
    std::uint8_t bytes[kBmpFileHeaderSize + kBmpInfoHeaderSize] = {};
    std::size_t got = 0;
    // A short read is not a failure here: got holds the number of valid bytes, and the code below
    // checks it before using each header. If the seek or read fails, nothing is printed and Run
    // goes on to the reader.
    if (!file->Seek(0) || !file->Read(bytes, sizeof bytes, got)) return;

    std::printf("file: %s (%" PRIu64 " bytes)\n", name.c_str(), file->Size());
    if (got < kBmpFileHeaderSize) {
        std::printf("file header: only %zu of %" PRIu32 " bytes\n", got, kBmpFileHeaderSize);
        return;
    }
    // The structures' layout is the file's (bmp_types.h).
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, bytes, sizeof fh);
    // The type is a little-endian word, so its low byte comes first in the file: the bytes 42 4D
    // load as 0x4D42 and print as "BM".
    const char t0 = static_cast<char>(fh.bfType & 0xFF);
    const char t1 = static_cast<char>(fh.bfType >> 8);
    // Control characters must not reach the terminal. Bytes from 0x80 up fail the test whether
    // char is signed (negative, below 0x20) or unsigned (not below 0x7F).
    const bool printable = t0 >= 0x20 && t0 < 0x7F && t1 >= 0x20 && t1 < 0x7F;
    std::printf("file header (BITMAPFILEHEADER, %" PRIu32 " bytes):\n", kBmpFileHeaderSize);
    if (printable)
        std::printf("  bfType          0x%04X \"%c%c\"\n", fh.bfType, t0, t1);
    else
        std::printf("  bfType          0x%04X\n", fh.bfType);
    std::printf("  bfSize          %" PRIu32 "\n", fh.bfSize);
    std::printf("  bfReserved1     %u\n", unsigned{fh.bfReserved1});
    std::printf("  bfReserved2     %u\n", unsigned{fh.bfReserved2});
    std::printf("  bfOffBits       %" PRIu32 "\n", fh.bfOffBits);

    // The early return above guarantees got >= kBmpFileHeaderSize, so this unsigned subtraction
    // cannot wrap.
    const std::size_t infoGot = got - kBmpFileHeaderSize;
    const std::uint8_t* info = bytes + kBmpFileHeaderSize;
    // The first condition keeps Load32 within the bytes read. This test must precede the length
    // check below, because a complete core header is shorter than a BITMAPINFOHEADER and would be
    // reported as cut off. A core header that is itself cut short does fall through to that
    // message.
    if (infoGot >= sizeof(DWORD) && Load32(info) == kBmpCoreHeaderSize && infoGot >= kBmpCoreHeaderSize) {
        // The OS/2 1.x core header has 16-bit sizes; show its own fields.
        std::printf("info header (BITMAPCOREHEADER, %" PRIu32 " bytes):\n", kBmpCoreHeaderSize);
        std::printf("  bcSize          %" PRIu32 "\n", Load32(info));
        std::printf("  bcWidth         %u\n", unsigned{Load16(info + 4)});
        std::printf("  bcHeight        %u\n", unsigned{Load16(info + 6)});
        std::printf("  bcPlanes        %u\n", unsigned{Load16(info + 8)});
        std::printf("  bcBitCount      %u\n", unsigned{Load16(info + 10)});
        return;
    }
    if (infoGot < kBmpInfoHeaderSize) {
        std::printf("info header: only %zu of %" PRIu32 " bytes\n", infoGot, kBmpInfoHeaderSize);
        return;
    }
    BITMAPINFOHEADER ih;
    // The info header follows the file header directly and may be unaligned in the buffer, so it
    // is copied out and not read through a cast pointer.
    std::memcpy(&ih, info, sizeof ih);
    // Longer headers of this family begin with the same fields, so the listing below holds for
    // them too; only the heading differs.
    if (ih.biSize == kBmpInfoHeaderSize)
        std::printf("info header (BITMAPINFOHEADER, %" PRIu32 " bytes):\n", kBmpInfoHeaderSize);
    else
        std::printf("info header (first %" PRIu32 " bytes; biSize says %s):\n", kBmpInfoHeaderSize,
                    InfoHeaderName(ih.biSize));
    std::printf("  biSize          %" PRIu32 "\n", ih.biSize);
    std::printf("  biWidth         %" PRId32 "\n", ih.biWidth);
    std::printf("  biHeight        %" PRId32 " (%s)\n", ih.biHeight,
                ih.biHeight < 0 ? "top-down" : "bottom-up");
    std::printf("  biPlanes        %u\n", unsigned{ih.biPlanes});
    std::printf("  biBitCount      %u\n", unsigned{ih.biBitCount});
    std::printf("  biCompression   %" PRIu32 " (%s)\n", ih.biCompression,
                CompressionName(ih.biCompression));
    std::printf("  biSizeImage     %" PRIu32 "\n", ih.biSizeImage);
    std::printf("  biXPelsPerMeter %" PRId32 "\n", ih.biXPelsPerMeter);
    std::printf("  biYPelsPerMeter %" PRId32 "\n", ih.biYPelsPerMeter);
    std::printf("  biClrUsed       %" PRIu32 "\n", ih.biClrUsed);
    std::printf("  biClrImportant  %" PRIu32 "\n", ih.biClrImportant);
}

// Call this only when code is kBmpOk, since info and bitmap are dereferenced unchecked. It prints
// the values of the reader's header block, which can be compared with the raw ones from
// PrintRawHeaders; only the palette may be null.
void PrintReadResult(const BmpReadResult& picture) {
    const BITMAPINFOHEADER& h = picture.info->bmiHeader;
    const DibSection& dib = *picture.bitmap;
    std::printf("result: 0 (read)\n");
    std::printf("  picture         %d x %d, %u bits per pixel, %s\n", dib.width(), dib.height(),
                unsigned{h.biBitCount}, dib.topDown() ? "top-down" : "bottom-up");
    std::printf("  row size        %zu bytes\n", dib.rowSize);
    std::printf("  biSizeImage     %" PRIu32 " (header block)\n", h.biSizeImage);
    std::printf("  biClrUsed       %" PRIu32 " (header block)\n", h.biClrUsed);
    std::printf("  colour table    %zu entries\n", dib.colors.size());
    if (picture.palette)
        std::printf("  palette         %zu entries\n", picture.palette->entries.size());
    else
        std::printf("  palette         none\n");
}

bool WritePng(const QImage& image, const std::string& name) {
    // A null image, such as one whose allocation failed, is reported like a failed save. The
    // explicit "PNG" fixes the format whatever the file's extension.
    if (image.isNull() || !image.save(QString::fromLocal8Bit(name.c_str()), "PNG")) {
        std::fprintf(stderr, "error: cannot write %s\n", name.c_str());
        return false;
    }
    return true;
}

// Black where the window keeps the picture, white where it is cut away. A null
// region (1 and 4 bits) keeps everything: the window stays rectangular.
QImage MaskImage(const DibSection& dib, const RegionData* region) {
    QImage mask(dib.width(), dib.height(), QImage::Format_Mono);
    if (mask.isNull()) return mask;
    // Index 0 is white and index 1 black, so setting a pixel to 1 marks it as kept.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    if (region == nullptr) {
        mask.fill(1);
        return mask;
    }
    // A new QImage has uninitialised pixels, so everything must be set to cut away before the
    // rectangles are drawn.
    mask.fill(0);
    for (const RECT& r : region->rects) {
        // Right and bottom are exclusive, and clipping keeps setPixel inside the image. In a mask
        // 4 pixels wide, a rectangle from 2 to 5 is cut to 2..4 and marks columns 2 and 3. One
        // wholly outside gives an empty loop.
        const int left = std::max<int>(r.left, 0), right = std::min<int>(r.right, mask.width());
        const int top = std::max<int>(r.top, 0), bottom = std::min<int>(r.bottom, mask.height());
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) mask.setPixel(x, y, 1);
    }
    return mask;
}

void PrintRegion(const RegionData* region, int transparent) {
    std::printf("transparent value: %d (0x%X)\n", transparent, static_cast<unsigned>(transparent));
    if (region == nullptr) {
        std::printf("no region (window stays rectangular)\n");
        return;
    }
    const RECT box = region->bounds();
    std::printf("bounding box: %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 "\n", box.left,
                box.top, box.right, box.bottom);
    std::printf("rectangles: %zu\n", region->rects.size());
    for (const RECT& r : region->rects)
        std::printf("%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 "\n", r.left, r.top, r.right,
                    r.bottom);
}

// The raw headers come first so that they appear even for a file the reader rejects.
int Run(const Options& options) {
    PrintRawHeaders(options.file);

    // The clock's own budget at scale 1: its face holds more copies of the
    // picture than the decoded pixels, the PNG and the mask together, so
    // nothing the clock would show takes the tool beyond it.
    std::uint64_t claimedBytes = 0;
    // The reader calls this with the header's claims. It leaves the byte count in claimedBytes,
    // captured by reference, for the error message below. FaceMemoryBytes gets a row count because
    // biHeight is negative for top-down pictures.
    const BmpAdmission fits = [&](const BITMAPINFOHEADER& claimed) {
        claimedBytes = FaceMemoryBytes(claimed.biWidth, BmpRowCount(claimed), claimed.biBitCount, 1);
        return FaceFitsMemoryBudget(claimed.biWidth, claimed.biHeight, claimed.biBitCount, 1);
    };
    const BmpReadResult picture(options.file, true, fits);
    if (picture.code != kBmpOk) {
        // Standard output may be buffered when redirected; flushing puts the headers ahead of the
        // error when both streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "error %d: %s\n", picture.code, BmpErrorText(picture.code));
        if (picture.code != kBmpTooLarge) return kExitNotRead;
        // The need is rounded up to whole MiB and the budget down, so a need just over the budget
        // does not print as equal to it: 1048577 bytes show as 2 MiB, not 1.
        std::fprintf(stderr, "the clock's face of it would take %" PRIu64 " MiB at scale 1, beyond its budget of %" PRIu64
                             " MiB\n", (claimedBytes + (1u << 20) - 1) >> 20, kFaceMemoryBudget >> 20);
        return kExitTooLarge;
    }
    PrintReadResult(picture);

    // Status only ever changes to kExitCannotWrite, so a failed PNG does not stop the region or
    // mask output, and a later success does not hide the failure.
    int status = kExitRead;
    if (options.png && !WritePng(DibToQImage(picture.bitmap), *options.png))
        status = kExitCannotWrite;

    if (options.region || options.mask) {
        const int transparent = GetDibPixel(picture.info, picture.bits, 0, 0);
        // GdiPtr owns the region and releases it at the end of this block, ahead of the object
        // count in main.
        const platform::GdiPtr<RegionData> region(
            CreateRegionFromDib(picture.info, picture.bits, transparent));
        if (options.region) {
            PrintRegion(region.get(), transparent);
        } else if (!region) {
            // With --mask alone, this line explains why the mask is entirely black. PrintRegion
            // prints the same message itself, hence the else.
            std::printf("no region (window stays rectangular)\n");
        }
        if (options.mask && !WritePng(MaskImage(*picture.bitmap, region.get()), *options.mask))
            status = kExitCannotWrite;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseArguments(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        // Help is a success and goes to standard output; wrong usage prints the same text to
        // standard error.
        return kExitRead;
    }
    // Run's locals, the picture among them, are destroyed when it returns, which the count below
    // relies on. Under NDEBUG the assert disappears and the status is the same.
    const int status = Run(*options);
    assert(GdiObjectCount() == 0 && "every GDI object is released before exit");
    return status;
}
