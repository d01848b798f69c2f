#include "Unit1.h"

#include "ConfigExchange.h"
#include "DesktopPresence.h"
#include "FaceMemory.h"
#include "ScreenScale.h"
#include "bmp_reader.h"
#include "device_pixels.h"
#include "dib_pixels.h"
#include "inifile.h"
#include "exception_box.h"
#include "window_manager.h"
#include "window_shape.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>

TForm1* Form1 = nullptr;

namespace {

FaceTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

TForm1::TForm1(QWidget* owner, TimeSource clock, const std::string& configFile)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      ClockSettings(),  // nothing is set until the INI file is read
      clock_(clock ? std::move(clock) : TimeSource(LocalTimeNow)) {
    Form1 = this;
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    settingsFile_ = ChooseSettingsFile(exe, configFile, UserEnvironment::FromProcess());
    dialFolders_ = DialFolders(exe, settingsFile_.path);
    setWindowTitle(QCoreApplication::applicationName());
    setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the whole area it repaints
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));  // the button-face colour
    setPalette(pal);
    presence_ = new DesktopPresence(this, [this] { SaveSettings(); });
    presence_->SetFaceSize({kLayoutWidth, kLayoutHeight});

    shape_ = new WindowShape(this);
    BuildMenu();

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    ArmTimer();

    FileName.clear();
    IniLoadSave(false);
    zoomInUse_ = ScaleInUse(Scale);
    if (zoomInUse_ != 100) SizeTheFace(faceSize_);
    ApplyOpacity();
    // The stored place goes into the window's flags before the native window
    // exists. Set later on a created but unmapped window, Qt's X11 backend
    // replaces that window with a new one when it is mapped, and the taskbar
    // state and the outline given to the first one are lost. FormShow's own
    // SetPlace then finds nothing to change.
    SetPlace();
}

TForm1::~TForm1() {
    if (!destroyed_) {
        destroyed_ = true;
        presence_->StopSaving();
        RunHandler([this] { FormDestroy(); });
    }
    if (Form1 == this) Form1 = nullptr;
}

// ---- Lifecycle -------------------------------------------------------------

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs before the window is first mapped: it appears at the picture's
    // size and, with transparency on, already cut to its shape.
    if (shownOnce_ || event->spontaneous()) return;
    shownOnce_ = true;
    RunHandler([this] { FormShow(); });
}

// A monitor connected after the load may have a scale at which the face is
// beyond its memory budget: the picture goes before Qt paints the window
// there, and the clock goes on as after a failed first load.
void TForm1::WatchTheScaleForThePicture() {
    OnScreenChange(*this, [this] {
        if (!BmpInfo) return;
        const BITMAPINFOHEADER& picture = BmpInfo->bmiHeader;
        const int fitting = ScaleWithinBudget(picture.biWidth, picture.biHeight, picture.biBitCount,
                                              devicePixelRatioF(), ScaleInUse(Scale));
        if (fitting == zoomInUse_) return;
        if (fitting != 0) {
            // A smaller zoom that fits, or the asked one again on a lower scale.
            zoomInUse_ = fitting;
            SizeTheFace(faceSize_);
            return;
        }
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory at scale %g\n",
                     FileName.c_str(), devicePixelRatioF());
        FreeImage();
        SizeTheFace({kLayoutWidth, kLayoutHeight});
    });
}

void TForm1::FormShow() {
    SetDesktopClockHints(this);
    ApplyOpacity();  // the native window exists now: its exact value
    SetPlace();
    const int loaded = LoadImage();
    // Once the picture has given the window its size, before it maps and
    // before any recovery dialog opens at its corner.
    presence_->Arrive();
    WatchTheScaleForThePicture();
    if (loaded != 0) {
        if (StartupRecovery) {
            StartupRecovery();
        } else if (AskAbortAfterFailedLoad(this)) {
            // The window is not on the screen yet: close it once the loop runs.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    }
}

int TForm1::LoadImage() {
    try {
        // Relative to the current folder, unless only the settings' folder or
        // the installed dials have it.
        const std::string name = PictureFile(FileName);
        // A file of a few bytes can claim a picture whose face would take
        // all memory: refused before its pixels are decoded, at the highest
        // scale of any monitor the clock may be moved to.
        // Zoomed, a smaller zoom down to the picture's own size may fit.
        const qreal scale = HighestScale(*this);
        const int zoom = ScaleInUse(Scale);
        if (!PictureFileFitsMemoryBudget(name.c_str(), scale, zoom)) return 1;
        BITMAPINFO* info = nullptr;
        void* bits = nullptr;
        HBITMAP bitmap = nullptr;
        HPALETTE palette = nullptr;
        if (ReadBmpFile(name.c_str(), &info, &bits, &bitmap, &palette) != 0) return 1;
        BmpInfo.reset(info);
        BmpBits = bits;
        BmpHandle.reset(bitmap);
        PalHandle.reset(palette);
        // Again as read: the file may have changed in between.
        const BITMAPINFOHEADER& read = BmpInfo->bmiHeader;
        const int fitting = ScaleWithinBudget(read.biWidth, read.biHeight, read.biBitCount, scale, zoom);
        if (fitting == 0) {
            FreeImage();
            return 1;
        }
        if (fitting != zoom)
            std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory at %d%%; shown at %d%%\n",
                         FileName.c_str(), zoom, fitting);
        zoomInUse_ = fitting;

        // A top-down picture has a negative height; its rows still count. The
        // reader delivers no picture taller than an int.
        const BITMAPINFOHEADER& header = BmpInfo->bmiHeader;
        SizeTheFace({header.biWidth, static_cast<int>(BmpRowCount(header))});

        // Transparency: the top-left pixel's value is cut out everywhere.
        Region = nullptr;
        if (TRNS) {
            const int transparent = GetDibPixel(BmpInfo, BmpBits, 0, 0);
            Region = CreateRegionFromDib(BmpInfo, BmpBits, transparent);
            shape_->SetWindowRgn(Region, faceSize_);
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

void TForm1::FreeImage() {
    if (Region) shape_->SetWindowRgn(nullptr);  // the window frees the region it owns
    Region = nullptr;
    BmpInfo.reset();
    BmpBits = nullptr;
    BmpHandle.reset();
    PalHandle.reset();
    face_.ForgetPicture();
}

void TForm1::FormDestroy() {
    FreeImage();
    IniLoadSave(true);
}

// ---- The tick and the paint -------------------------------------------------

int TForm1::MsecToNextSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto intoSecond = duration_cast<milliseconds>(now) % 1000;
    // A few milliseconds past the boundary, so the tick never reads the
    // second that is just ending.
    constexpr int kMargin = 5;
    return static_cast<int>(1000 - intoSecond.count()) + kMargin;
}

void TForm1::ArmTimer() { Timer1->start(MsecToNextSecond()); }

void TForm1::Timer1Timer() {
    ArmTimer();  // first, so an exception in the paint does not stop the clock
    RunHandler([this] { FormPaint(); });
}

void TForm1::ComposeFace() {
    // Zoomed, the face keeps the coordinates of its own pixels.
    const QSize own = zoomInUse_ == 100 ? size() : faceSize_;
    face_.Compose(ComputeFaceLayout(*this, own.width(), own.height(), clock_()), own.width(), own.height(),
                  BmpHandle, devicePixelRatioF(), {.scalePercent = zoomInUse_, .smooth = Smooth});
}

void TForm1::FormPaint() {
    ComposeFace();
    // The face is composed whole; only what changed since the last frame is
    // sent to the screen.
    const QRect changed = face_.ChangedRect();
    lastPresented_ = changed;
    if (!isVisible()) {
        face_.ScreenUnknown();
        return;
    }
    const long shownBefore = face_.ShownCount();
    if (!changed.isEmpty()) {
        presenting_ = true;
        repaint(LogicalCover(changed, face_.Image().devicePixelRatio(), rect()));
        presenting_ = false;
    }
    // Unless the window system took no paint, everything that differed is on
    // the screen now.
    if (changed.isEmpty() || face_.ShownCount() != shownBefore) face_.Settled();
}

void TForm1::paintEvent(QPaintEvent*) {
    if (!presenting_) ComposeFace();
    QPainter painter(this);
    // The frame has the window's device pixels: drawn whole, the paint's clip
    // takes what this paint covers, pixel for pixel at any scale.
    painter.drawImage(QPointF(0, 0), face_.Image());
    // Which device pixels that is, as the paint engine has them; no clip at
    // all lets the whole frame through.
    const QRegion clip = painter.paintEngine()->systemClip();
    face_.Shown(clip.isEmpty() ? QRegion(face_.Image().rect()) : clip);
}

void TForm1::RepaintNow() {
    ComposeFace();
    presenting_ = true;
    repaint();
    presenting_ = false;
}

// ---- Settings ----------------------------------------------------------------

void TForm1::SaveSettings() {
    presence_->CancelPendingSave();
    // Qt's own position can be the one inside the window manager's frame.
    presence_->NoteWhereItStands();
    try {
        IniLoadSave(true);
        saveFailureReported_ = false;
    } catch (const std::exception& error) {
        if (!saveFailureReported_) std::fprintf(stderr, "velmorin: %s\n", error.what());
        saveFailureReported_ = true;
    }
}

void TForm1::IniLoadSave(bool write) {
    if (write) PrepareSettingsFileForWriting(settingsFile_);
    platform::TIniFile ini(write ? settingsFile_.path : SettingsFileToRead(settingsFile_));
    const QPoint at = write ? presence_->PositionToSave() : pos();
    WindowSettings window{.Left = at.x(),
                          .Top = at.y(),
                          .CanMove = CanMove,
                          .Place = Place,
                          .Scale = Scale,
                          .Opacity = Opacity,
                          .Smooth = Smooth,
                          .TimeZone = TimeZone,
                          .Sweep = Sweep};
    if (write) {
        WriteSettings(ini, *this, window);
        presence_->PositionSaved(at);
        return;
    }
    ReadSettings(ini, *this, window);
    presence_->PositionSaved({window.Left, window.Top});
    move(window.Left, window.Top);
    CanMove = window.CanMove;
    Place = window.Place;
    Scale = window.Scale;
    Opacity = window.Opacity;
    Smooth = window.Smooth;
    TimeZone = window.TimeZone;
    Sweep = window.Sweep;
}
