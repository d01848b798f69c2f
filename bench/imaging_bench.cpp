// Speed of the imaging core against its yardsticks, measured side by side in
// one run: the BI_RGB read against a plain read-and-copy of the file, the RLE
// decoders against Qt's BMP loader and against the least that decoding into a
// buffer and copying it costs, and the region builder against QRegion made
// from a mask bitmap of the picture, with and without making the mask. The
// program draws its own pictures into a temporary folder at start, and prints
// the ratios in a summary at the end.
#include "bench_folder.h"
#include "bmp_reader.h"
#include "dib_pixels.h"
#include "bmp_types.h"
#include "gdi.h"
#include "memory.h"
#include "bmp_writer.h"

#include <benchmark/benchmark.h>

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDecodeSide = 4096;
constexpr int kRegionSide = 1024;

constexpr double kRgbGoal = 1.3;     // at most this many times the floor
constexpr double kRleGoal = 2.0;     // at least this many times faster than Qt
constexpr double kRegionGoal = 2.0;  // at least this many times faster than Qt

// --- pictures -------------------------------------------------------------

// A dial as people draw them: a plain ground, a face of a few concentric
// shades, a rim, a one-pixel soft edge, minute and hour ticks, and a small
// dithered emblem. Values are 0..15 so the same picture serves RLE8 and RLE4.
class DialPicture {
public:
    explicit DialPicture(int side) : side_(side) {}

    int operator()(int x, int y) const {
        const double c = side_ / 2.0;
        const double dx = x + 0.5 - c, dy = y + 0.5 - c;
        const double r = std::sqrt(dx * dx + dy * dy);
        const double radius = side_ * 0.47;
        if (r >= radius + 1) return 0;                // ground
        if (r >= radius) return 1;                    // soft edge
        if (r >= radius - side_ * 0.02) return 2;     // rim
        const double angle = std::atan2(dy, dx);
        const double turn = angle / (2 * kPi) * 60.0;  // minutes around the dial
        const double offMark = std::abs(turn - std::round(turn)) * (2 * kPi / 60.0) * r;
        const bool hour = std::lround(turn) % 5 == 0;
        const double tickLength = side_ * (hour ? 0.06 : 0.025);
        const double tickHalfWidth = side_ * (hour ? 0.006 : 0.002);
        if (r > radius - side_ * 0.02 - tickLength && offMark < tickHalfWidth) return hour ? 15 : 14;
        const double emblemTop = side_ * 0.62, emblemBottom = side_ * 0.68;
        if (y >= emblemTop && y < emblemBottom && std::abs(dx) < side_ * 0.12)
            return 8 + static_cast<int>(Hash(x, y) % 4);  // dithered: absolute runs
        return 3 + static_cast<int>(r / (side_ * 0.09)) % 4;  // face shades
    }

private:
    static constexpr double kPi = 3.14159265358979323846;
    static std::uint32_t Hash(int x, int y) {
        std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        return h ^ (h >> 12);
    }
    int side_;
};

// Indices for 8-bit pictures, top row first.
std::vector<BYTE> DrawIndices(int side) {
    const DialPicture dial(side);
    std::vector<BYTE> pixels(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pixels[static_cast<std::size_t>(y) * side + x] = BYTE(dial(x, y));
    return pixels;
}

std::vector<RGBQUAD> DialColours() {
    std::vector<RGBQUAD> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{BYTE(i * 16), BYTE(255 - i * 16), BYTE(i * 37), 0};
    return table;
}

// --- a small RLE encoder ----------------------------------------------------

// Encodes one row of values (indices 0..255 for RLE8, 0..15 for RLE4) with
// encoded runs for repeats of three or more and absolute runs in between.
class RleEncoder {
public:
    explicit RleEncoder(bool fourBit) : fourBit_(fourBit) {}

    void Row(const BYTE* row, int width) {
        int i = 0;
        while (i < width) {
            const int run = RunLength(row, i, width);
            if (run >= kMinRun) {
                Encoded(run, row[i]);
                i += run;
                continue;
            }
            int j = i;  // the literal stretch ends where a worthwhile run starts
            while (j < width && j - i < 255 && RunLength(row, j, width) < kMinRun) ++j;
            if (j - i >= 3) {
                Absolute(row + i, j - i);
            } else {
                for (int k = i; k < j; ++k) Encoded(1, row[k]);  // absolute runs start at 3
            }
            i = j;
        }
        Escape(0);  // end of line
    }
    std::vector<BYTE> Finish() {
        Escape(1);  // end of bitmap
        return std::move(out_);
    }

private:
    static constexpr int kMinRun = 3;

    static int RunLength(const BYTE* row, int at, int width) {
        int n = 1;
        while (at + n < width && n < 255 && row[at + n] == row[at]) ++n;
        return n;
    }
    void Escape(BYTE code) {
        out_.push_back(0);
        out_.push_back(code);
    }
    void Encoded(int count, BYTE value) {
        out_.push_back(BYTE(count));
        out_.push_back(fourBit_ ? BYTE(value << 4 | value) : value);
    }
    void Absolute(const BYTE* values, int count) {
        out_.push_back(0);
        out_.push_back(BYTE(count));
        std::size_t bytes = 0;
        if (fourBit_) {
            for (int k = 0; k < count; k += 2, ++bytes)
                out_.push_back(BYTE(values[k] << 4 | (k + 1 < count ? values[k + 1] : 0)));
        } else {
            out_.insert(out_.end(), values, values + count);
            bytes = static_cast<std::size_t>(count);
        }
        if (bytes % 2) out_.push_back(0);  // absolute runs fill an even number of bytes
    }

    bool fourBit_;
    std::vector<BYTE> out_;
};

// --- files ------------------------------------------------------------------

void Save(const fs::path& path, const tools::BmpImage& image) {
    if (!tools::SaveBmp(path.string(), image)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// An uncompressed 24-bit picture, its colours given top row first.
tools::BmpImage Picture24(int side, const tools::PixelValue& colourAt) {
    return {.width = side, .height = side, .bitCount = 24,
            .data = tools::PackRows(side, side, 24, colourAt)};
}

struct Inputs {
    fs::path rgb24, rle8, rle4, regionDial, regionNoise;
};

Inputs MakeInputs(const fs::path& folder) {
    Inputs in;
    const std::vector<RGBQUAD> colours = DialColours();
    const std::vector<BYTE> indices = DrawIndices(kDecodeSide);
    auto colourOf = [&](int index) {
        const RGBQUAD q = colours[index];
        return std::uint32_t{q.rgbRed} << 16 | std::uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
    };

    in.rgb24 = folder / "dial24.bmp";
    Save(in.rgb24, Picture24(kDecodeSide, [&](int x, int y) {
             return colourOf(indices[static_cast<std::size_t>(y) * kDecodeSide + x]);
         }));

    for (const bool fourBit : {false, true}) {
        RleEncoder encoder(fourBit);
        for (int y = kDecodeSide - 1; y >= 0; --y)  // RLE pictures are stored bottom-up
            encoder.Row(indices.data() + static_cast<std::size_t>(y) * kDecodeSide, kDecodeSide);
        const fs::path path = folder / (fourBit ? "dial-rle4.bmp" : "dial-rle8.bmp");
        Save(path, {.width = kDecodeSide, .height = kDecodeSide, .bitCount = WORD(fourBit ? 4 : 8),
                    .compression = fourBit ? BI_RLE4 : BI_RLE8,
                    .colours = fourBit ? std::vector<RGBQUAD>(colours.begin(), colours.begin() + 16) : colours,
                    .data = encoder.Finish()});
        (fourBit ? in.rle4 : in.rle8) = path;
    }

    const DialPicture smallDial(kRegionSide);
    in.regionDial = folder / "region-dial.bmp";
    Save(in.regionDial, Picture24(kRegionSide, [&](int x, int y) {
             const int index = smallDial(x, y);
             return index == 0 ? 0xFF00FFu : colourOf(index);  // plain magenta ground
         }));

    // Noise: each pixel is the ground colour or a random other colour, even odds.
    std::mt19937 random(20240601);
    constexpr std::uint32_t kGround = 0x00FF00;
    in.regionNoise = folder / "region-noise.bmp";
    Save(in.regionNoise, Picture24(kRegionSide, [&](int x, int y) {
             if (x == 0 && y == 0) return kGround;  // the top-left pixel names the ground
             if (random() & 1) return kGround;
             const std::uint32_t other = random() & 0xFFFFFF;
             return other == kGround ? kGround ^ 1 : other;
         }));
    return in;
}

// --- what is measured -------------------------------------------------------

using ReadPicture = BmpReadResult;

void ReadWithReader(benchmark::State& state, const fs::path& path) {
    for (auto _ : state) {
        ReadPicture picture(path.string());
        if (picture.code != kBmpOk) {
            state.SkipWithError(("ReadBmpFile failed: " + std::to_string(picture.code)).c_str());
            break;
        }
        benchmark::DoNotOptimize(picture.bits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}

// The floor for an uncompressed read: the whole file into memory, then the
// pixel array copied once into a buffer of its own.
void ReadAndCopyFloor(benchmark::State& state, const fs::path& path) {
    const std::size_t size = fs::file_size(path);
    const std::size_t pixelsAt = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    for (auto _ : state) {
        // The allocator of the reader's DIB sections, so that floor and
        // reader pay the same for fresh pages.
        const platform::FixedBlock file = platform::FixedBlock::Allocate(size);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t got = 0;
        while (fd >= 0 && got < size) {
            const ssize_t n = ::read(fd, file.data() + got, size - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (fd >= 0) ::close(fd);
        if (got != size) {
            state.SkipWithError("cannot read the file");
            break;
        }
        const platform::FixedBlock pixels = platform::FixedBlock::AllocateZeroed(size - pixelsAt);
        std::memcpy(pixels.data(), file.data() + pixelsAt, size - pixelsAt);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(size));
}

// The floor of a run-length read done the reader's way: a zero-filled image
// buffer written whole (as runs covering every pixel write it), then copied
// with one block copy into fresh pixel memory. The file and its decoding are
// left out, so this is less than any such reader can take.
void DecodeBufferAndCopyFloor(benchmark::State& state, std::size_t imageSize) {
    for (auto _ : state) {
        const platform::FixedBlock image = platform::FixedBlock::AllocateZeroed(imageSize);
        std::memset(image.data(), 0x5A, imageSize);
        const platform::FixedBlock pixels = platform::FixedBlock::AllocateZeroed(imageSize);
        std::memcpy(pixels.data(), image.data(), imageSize);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

void ReadWithQt(benchmark::State& state, const fs::path& path) {
    const QString name = QString::fromStdString(path.string());
    for (auto _ : state) {
        QImage image;
        if (!image.load(name, "BMP")) {
            state.SkipWithError("Qt cannot load the file");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(path)));
}

long long RegionArea(const RegionData* region) {
    long long area = 0;
    for (const RECT& r : region->rects) area += 1LL * (r.right - r.left) * (r.bottom - r.top);
    return area;
}

long long QRegionArea(const QRegion& region) {
    long long area = 0;
    for (const QRect& r : region) area += 1LL * r.width() * r.height();
    return area;
}

QImage LoadWithQt(const fs::path& path) { return QImage(QString::fromStdString(path.string()), "BMP"); }

// The mask of everything but the top-left pixel's colour. QRegion(QBitmap)
// keeps the color1 pixels, which QBitmap::fromImage makes of the mask's 0
// bits: so the ground is masked in, to keep everything else.
QBitmap MaskOf(const QImage& image) {
    return QBitmap::fromImage(image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor));
}

void RegionWithBuilder(benchmark::State& state, const fs::path& path) {
    const ReadPicture picture(path.string());
    if (picture.code != kBmpOk) {
        state.SkipWithError("ReadBmpFile failed");
        return;
    }
    const int transparent = GetDibPixel(picture.info, picture.bits, 0, 0);
    std::size_t rects = 0;
    {
        // The same picture through Qt must give the same pixels, or the race is unfair.
        const platform::GdiPtr<RegionData> region(
            CreateRegionFromDib(picture.info, picture.bits, transparent));
        if (!region || RegionArea(region.get()) != QRegionArea(QRegion(MaskOf(LoadWithQt(path))))) {
            state.SkipWithError("the region and Qt's region cover different pixels");
            return;
        }
        rects = region->rects.size();
    }
    for (auto _ : state) {
        const platform::GdiPtr<RegionData> region(
            CreateRegionFromDib(picture.info, picture.bits, GetDibPixel(picture.info, picture.bits, 0, 0)));
        benchmark::DoNotOptimize(region.get());
    }
    state.counters["rects"] = static_cast<double>(rects);
}

void RegionWithQt(benchmark::State& state, const fs::path& path) {
    const QBitmap mask = MaskOf(LoadWithQt(path));
    int rects = 0;
    for (auto _ : state) {
        const QRegion region(mask);
        rects = region.rectCount();
        benchmark::DoNotOptimize(region.begin());
    }
    state.counters["rects"] = rects;
}

// Qt's whole way from a picture to its region, as the builder's: the mask of
// the ground colour, the bitmap, the region. The picture is already in memory.
void RegionWithQtFromPicture(benchmark::State& state, const fs::path& path) {
    const QImage image = LoadWithQt(path);
    int rects = 0;
    for (auto _ : state) {
        const QRegion region(MaskOf(image));
        rects = region.rectCount();
        benchmark::DoNotOptimize(region.begin());
    }
    state.counters["rects"] = rects;
}

// --- the summary ------------------------------------------------------------

// Passes every run to the console and keeps its time and counters, so that
// the ratios can be printed when all benchmarks have run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double seconds = 0;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            const std::string name = run.run_name.function_name;
            if (!median && medians_.count(name)) continue;
            if (median) medians_.insert({name, true});
            Result& r = results_[name];
            r.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [key, counter] : run.counters) r.counters[key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Result* Find(const std::string& name) const {
        const auto it = results_.find(name);
        return it == results_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Result> results_;
    std::map<std::string, bool> medians_;
};

const char* Verdict(bool met) { return met ? "goal met" : "GOAL MISSED"; }

void PrintSummary(const SummaryReporter& reporter) {
    std::printf("\nSummary (real time per picture)\n");
    auto both = [&](const char* ours, const char* theirs) {
        const auto* a = reporter.Find(ours);
        const auto* b = reporter.Find(theirs);
        return (a && b) ? std::pair{a, b} : std::pair<decltype(a), decltype(b)>{nullptr, nullptr};
    };

    if (auto [ours, floor] = both("Rgb24/ReadBmpFile", "Rgb24/ReadAndCopyFloor"); ours) {
        const double ratio = ours->seconds / floor->seconds;
        std::printf("  BI_RGB 24-bit %dx%d: ReadBmpFile %.2f ms, floor %.2f ms: %.2fx the floor "
                    "(goal <= %.1fx) %s\n",
                    kDecodeSide, kDecodeSide, ours->seconds * 1e3, floor->seconds * 1e3, ratio,
                    kRgbGoal, Verdict(ratio <= kRgbGoal));
    }
    for (const char* kind : {"Rle8", "Rle4"}) {
        const std::string k = kind;
        if (auto [ours, qt] = both((k + "/ReadBmpFile").c_str(), (k + "/QtBmpLoader").c_str()); ours) {
            const double speedup = qt->seconds / ours->seconds;
            std::printf("  %s %dx%d: ReadBmpFile %.2f ms, Qt %.2f ms: %.2fx faster (goal >= %.1fx) %s\n",
                        kind, kDecodeSide, kDecodeSide, ours->seconds * 1e3, qt->seconds * 1e3,
                        speedup, kRleGoal, Verdict(speedup >= kRleGoal));
            if (const auto* floor = reporter.Find(k + "/DecodeBufferAndCopyFloor")) {
                std::printf("    zero-filled buffer written whole and copied once: %.2f ms, so no reader that "
                            "decodes into a buffer and copies it can beat Qt by more than %.2fx here\n",
                            floor->seconds * 1e3, qt->seconds / floor->seconds);
            }
        }
    }
    for (const char* kind : {"RegionDial", "RegionNoise"}) {
        const std::string k = kind;
        const auto* ours = reporter.Find(k + "/CreateRegionFromDib");
        const auto* bitmap = reporter.Find(k + "/QRegionFromBitmap");
        const auto* picture = reporter.Find(k + "/QRegionFromPicture");
        if (!ours || !bitmap || !picture) continue;
        auto rectsOf = [](const SummaryReporter::Result* r) {
            return r->counters.count("rects") ? r->counters.at("rects") : -1.0;
        };
        const double speedup = picture->seconds / ours->seconds;
        std::printf("  %s %dx%d: CreateRegionFromDib %.3f ms (%.0f rects); Qt from the picture (mask, "
                    "bitmap, region) %.3f ms (%.0f rects): %.2fx faster (goal >= %.1fx, rects <= Qt's) %s\n"
                    "    Qt's QRegion(QBitmap) alone, mask made beforehand: %.3f ms (%.0f rects), %.2fx\n",
                    kind, kRegionSide, kRegionSide, ours->seconds * 1e3, rectsOf(ours),
                    picture->seconds * 1e3, rectsOf(picture), speedup, kRegionGoal,
                    Verdict(speedup >= kRegionGoal && rectsOf(ours) <= rectsOf(picture)),
                    bitmap->seconds * 1e3, rectsOf(bitmap), bitmap->seconds / ours->seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // QBitmap needs a GUI application; the benchmark needs no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::printf("Drawing the input pictures...\n");
    const BenchFolder folder;
    const Inputs in = MakeInputs(folder.path());
    std::printf("Inputs in %s: RLE8 %ju bytes, RLE4 %ju bytes\n", folder.path().c_str(),
                static_cast<std::uintmax_t>(fs::file_size(in.rle8)),
                static_cast<std::uintmax_t>(fs::file_size(in.rle4)));

    auto add = [](const char* name, auto fn, const fs::path& path) {
        benchmark::RegisterBenchmark(name, fn, path)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("Rgb24/ReadBmpFile", ReadWithReader, in.rgb24);
    add("Rgb24/ReadAndCopyFloor", ReadAndCopyFloor, in.rgb24);
    add("Rle8/ReadBmpFile", ReadWithReader, in.rle8);
    add("Rle8/QtBmpLoader", ReadWithQt, in.rle8);
    benchmark::RegisterBenchmark("Rle8/DecodeBufferAndCopyFloor", DecodeBufferAndCopyFloor,
                                 std::size_t{kDecodeSide} * kDecodeSide)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    add("Rle4/ReadBmpFile", ReadWithReader, in.rle4);
    add("Rle4/QtBmpLoader", ReadWithQt, in.rle4);
    add("RegionDial/CreateRegionFromDib", RegionWithBuilder, in.regionDial);
    add("RegionDial/QRegionFromBitmap", RegionWithQt, in.regionDial);
    add("RegionDial/QRegionFromPicture", RegionWithQtFromPicture, in.regionDial);
    add("RegionNoise/CreateRegionFromDib", RegionWithBuilder, in.regionNoise);
    add("RegionNoise/QRegionFromBitmap", RegionWithQt, in.regionNoise);
    add("RegionNoise/QRegionFromPicture", RegionWithQtFromPicture, in.regionNoise);

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();

    if (GdiObjectCount() != 0) {
        std::fprintf(stderr, "%ld GDI objects left alive\n", GdiObjectCount());
        return 1;
    }
    return 0;
}
