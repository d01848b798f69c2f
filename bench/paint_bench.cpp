// One FormPaint of the clock window, as a tick runs it, for a small 8-bit and
// a large 24-bit picture, and for the small one zoomed and with smooth hands; the load-and-free cycle of a settings change; and
// long soaks that report how much memory and how many platform objects they
// leave behind. Runs on the offscreen platform.
#include "AlphaPicture.h"
#include "FaceFrame.h"
#include "Unit1.h"
#include "bench_folder.h"
#include "exception_box.h"
#include "message_box.h"
#include "bmp_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value) return value;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// A dial of the given size, 8 or 24 bits: a disc of noise on a plain ground,
// so the transparency region is round and the picture is not trivially flat.
std::string WriteDial(const BenchFolder& folder, int side, WORD bitCount) {
    std::mt19937 random(7);
    const auto value = [&](int x, int y) {
        const int dx = x - side / 2, dy = y - side / 2;
        std::uint32_t v = 0;
        if (dx * dx + dy * dy < side * side / 4)
            for (int b = 0; b < bitCount / 8; ++b) v |= static_cast<std::uint32_t>(1 + random() % 250) << (8 * b);
        return v;
    };
    tools::BmpImage bmp{.width = side, .height = side, .bitCount = bitCount,
                        .data = tools::PackRows(side, side, bitCount, value)};
    for (int i = 0; bitCount == 8 && i < 256; ++i)
        bmp.colours.push_back({static_cast<BYTE>(i), static_cast<BYTE>(2 * i), static_cast<BYTE>(3 * i), 0});
    const std::string path = (folder.path() / ("dial" + std::to_string(side) + ".bmp")).string();
    if (!tools::SaveBmp(path, bmp)) throw std::runtime_error("cannot write " + path);
    return path;
}

// A PNG dial of the given size: a soft-edged disc of noise with a shadow, on
// transparency, so that every kind of alpha is in it.
std::string WritePngDial(const BenchFolder& folder, int side) {
    std::mt19937 random(7);
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0);
            const int alpha = d < 0.85 ? 255 : d < 1 ? static_cast<int>(255 * (1 - d) / 0.15) : 0;
            image.setPixel(x, y, qRgba(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                       static_cast<int>(random() % 256), alpha));
        }
    const std::string path = (folder.path() / ("dial" + std::to_string(side) + ".png")).string();
    if (!image.save(QString::fromStdString(path), "PNG")) throw std::runtime_error("cannot write " + path);
    return path;
}

// The clock window on a picture, with its INI file beside this program for
// as long as it lives.
class Clock {
public:
    explicit Clock(const std::string& picture, const std::string& moreLines = {}) {
        std::ofstream(iniPath_) << "[VELMORIN]\nFILENAME=" << picture << "\nTRNS=1\n" << moreLines;
        form_ = std::make_unique<TForm1>(nullptr, [this] { return time_; });
        form_->show();
        for (int i = 0; i < 200 && !form_->windowHandle()->isExposed(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~Clock() {
        form_.reset();
        std::filesystem::remove(iniPath_);
    }
    TForm1& form() { return *form_; }
    void NextSecond() {
        if (++time_.second == 60) {
            time_.second = 0;
            if (++time_.minute == 60) time_.minute = 0, time_.hour = (time_.hour + 1) % 24;
        }
    }

private:
    std::string iniPath_ = IniPathForExecutable(QCoreApplication::applicationFilePath().toStdString());
    FaceTime time_{10, 8, 0};
    std::unique_ptr<TForm1> form_;
};

const BenchFolder& Pictures() {
    static const BenchFolder folder;
    return folder;
}

void BM_FormPaint(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const WORD bitCount = static_cast<WORD>(state.range(1));
    Clock clock(WriteDial(Pictures(), side, bitCount));
    for (auto _ : state) {
        clock.NextSecond();
        clock.form().FormPaint();
    }
    state.counters["sent_px"] = clock.form().LastPresentedRect().width() * clock.form().LastPresentedRect().height();
}
BENCHMARK(BM_FormPaint)->Args({256, 8})->Args({1024, 24})->Unit(benchmark::kMicrosecond);

// The same tick on the small dial zoomed (SCALE, per cent) and with smooth hands (SMOOTH).
void BM_FormPaintZoomedOrSmooth(benchmark::State& state) {
    Clock clock(WriteDial(Pictures(), 256, 8),
                "SCALE=" + std::to_string(state.range(0)) + "\nSMOOTH=" + std::to_string(state.range(1)) + "\n");
    for (auto _ : state) {
        clock.NextSecond();
        clock.form().FormPaint();
    }
    state.counters["sent_px"] = clock.form().LastPresentedRect().width() * clock.form().LastPresentedRect().height();
}
BENCHMARK(BM_FormPaintZoomedOrSmooth)
    ->Args({100, 0})->Args({100, 1})->Args({200, 0})->Args({200, 1})->Args({400, 1})
    ->Unit(benchmark::kMicrosecond);

// The same tick on a PNG dial: without a compositor (the offscreen platform
// has none) it is cut at half opacity and drawn on a 24-bit ground.
void BM_FormPaintPng(benchmark::State& state) {
    Clock clock(WritePngDial(Pictures(), static_cast<int>(state.range(0))));
    for (auto _ : state) {
        clock.NextSecond();
        clock.form().FormPaint();
    }
}
BENCHMARK(BM_FormPaintPng)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A tick's face work (compose, compare, note as shown) for a BMP dial and
// for a PNG dial on the 32-bit ground of a window over a compositor: the
// cost the alpha adds to a tick, apart from the window system.
void BM_FaceTick(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const bool alpha = state.range(1) != 0;
    Clock clock(alpha ? WritePngDial(Pictures(), side) : WriteDial(Pictures(), side, 24));
    std::string reason;
    const std::unique_ptr<AlphaPicture> png =
        alpha ? AlphaPicture::Load(WritePngDial(Pictures(), side), 1, reason) : nullptr;
    FaceFrame frame;
    if (png) frame.UseAlphaPicture(*png, AlphaShow::Translucent);
    FaceTime time{10, 8, 0};
    for (auto _ : state) {
        time.second = (time.second + 1) % 60;
        frame.Compose(ComputeFaceLayout(clock.form().Settings, side, side, time), side, side,
                      png ? nullptr : static_cast<HBITMAP>(clock.form().BmpHandle));
        const QRect changed = frame.ChangedRect();
        frame.Shown(QRegion(changed));
        frame.Settled();
    }
    state.counters["argb"] = frame.Image().hasAlphaChannel() ? 1 : 0;
}
BENCHMARK(BM_FaceTick)->Args({256, 0})->Args({256, 1})->Args({1024, 0})->Args({1024, 1})->Unit(benchmark::kMicrosecond);

void BM_ReloadPicture(benchmark::State& state) {
    Clock clock(WriteDial(Pictures(), 256, 8));
    for (auto _ : state) {
        clock.form().FreeImage();
        benchmark::DoNotOptimize(clock.form().LoadImage());
    }
}
BENCHMARK(BM_ReloadPicture)->Unit(benchmark::kMicrosecond);

// Memory and objects left behind by long runs: both counters should be ~0.
void BM_SoakTicks(benchmark::State& state) {
    const long objectsBefore = GdiObjectCount();
    long rssGrowth = 0;
    {
        Clock clock(WriteDial(Pictures(), 256, 8));
        for (int i = 0; i < 1000; ++i) clock.NextSecond(), clock.form().FormPaint();  // warm up
        const long before = ResidentKib();
        for (auto _ : state) clock.NextSecond(), clock.form().FormPaint();
        rssGrowth = ResidentKib() - before;
    }
    state.counters["rss_growth_kib"] = static_cast<double>(rssGrowth);
    state.counters["live_objects_left"] = static_cast<double>(GdiObjectCount() - objectsBefore);
}
BENCHMARK(BM_SoakTicks)->Iterations(100000)->Unit(benchmark::kMillisecond);

void BM_SoakLoadFree(benchmark::State& state) {
    const long objectsBefore = GdiObjectCount();
    long rssGrowth = 0;
    {
        Clock clock(WriteDial(Pictures(), 256, 8));
        for (int i = 0; i < 50; ++i) clock.form().FreeImage(), clock.form().LoadImage();  // warm up
        const long before = ResidentKib();
        for (auto _ : state) clock.form().FreeImage(), clock.form().LoadImage();
        rssGrowth = ResidentKib() - before;
    }
    state.counters["rss_growth_kib"] = static_cast<double>(rssGrowth);
    state.counters["live_objects_left"] = static_cast<double>(GdiObjectCount() - objectsBefore);
}
BENCHMARK(BM_SoakLoadFree)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmorinApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmorin"));
    SetMessageBoxHook([](const QString&, const QString&, unsigned) { return IDNO; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
