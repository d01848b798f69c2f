#include "Unit1.h"

#include "ConfigExchange.h"
#include "FaceMemory.h"
#include "ScreenPlacement.h"
#include "ScreenScale.h"
#include "bmp_reader.h"
#include "device_pixels.h"
#include "dib_pixels.h"
#include "inifile.h"
#include "exception_box.h"
#include "window_manager.h"
#include "window_shape.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <ctime>

TForm1* Form1 = nullptr;

namespace {

constexpr int kPositionSaveDelayMsec = 200;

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
    SetFaceSize({kLayoutWidth, kLayoutHeight});

    shape_ = new WindowShape(this);
    BuildMenu();

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    ArmTimer();

    // A drag sends a move for every step of the pointer: one save at its end.
    positionSave_ = new QTimer(this);
    positionSave_->setSingleShot(true);
    positionSave_->setInterval(kPositionSaveDelayMsec);
    connect(positionSave_, &QTimer::timeout, this, [this] { SaveSettings(); });

    FileName.clear();
    IniLoadSave(false);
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

void TForm1::NoteWhereItStands() {
    if (isVisible() && testAttribute(Qt::WA_Mapped)) lastOnScreen_ = ScreenPosition(this);
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    NoteWhereItStands();
    if (lastOnScreen_ && *lastOnScreen_ != savedPosition_ && !destroyed_) positionSave_->start();
}

void TForm1::closeEvent(QCloseEvent* event) {
    NoteWhereItStands();  // still mapped: the window hides after this
    QWidget::closeEvent(event);
}

void TForm1::KeepOnAMonitor() {
    std::vector<ScreenArea> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        monitors.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const QPoint at = lastOnScreen_.value_or(pos());
    if (const auto placed = PlaceOnAMonitor({at.x(), at.y(), width(), height()}, monitors))
        move(placed->left, placed->top);
}

void TForm1::WatchMonitors() {
    // Queued: Qt's list of screens settles after the signal.
    auto recheck = [this] { QTimer::singleShot(0, this, [this] { KeepOnAMonitor(); }); };
    auto watch = [this, recheck](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, recheck);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // A monitor connected after the load may have a scale at which the face
    // is beyond its memory budget: the picture goes before Qt paints the
    // window there, and the clock goes on as after a failed first load.
    OnScreenChange(*this, [this] {
        if (!BmpInfo) return;
        const BITMAPINFOHEADER& picture = BmpInfo->bmiHeader;
        if (FaceFitsMemoryBudget(picture.biWidth, picture.biHeight, picture.biBitCount, devicePixelRatioF())) return;
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory at scale %g\n",
                     FileName.c_str(), devicePixelRatioF());
        FreeImage();
        SetFaceSize({kLayoutWidth, kLayoutHeight});
    });
    // Moved to a monitor of another scale, Qt keeps the window's size in
    // device pixels and shrinks or grows it in logical ones; the face keeps
    // its size instead, and so follows the new scale.
    connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            SetFaceSize(faceSize_);  // with the base size for the new scale
        });
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watch, recheck](QScreen* screen) {
        watch(screen);
        recheck();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, recheck);
}

void TForm1::WatchTheFirstMap() {
    // Started with the session, the clock can send its first map while the
    // window manager is still starting; once in about forty such starts
    // openbox took the request and dropped it, and the clock stayed unmapped
    // for good. Looked at again a few times, then left alone.
    for (const int msec : {1000, 3000, 7000})
        QTimer::singleShot(msec, this, [this] { MapAgainIfLost(this); });
}

void TForm1::SetFaceSize(QSize size) {
    faceSize_ = size;
    // The window manager keeps a window to the resize steps of its size
    // hints, which Qt makes two device pixels at a scale of 1.5.
    const QSize base = BaseSizeKeeping(size, devicePixelRatioF());
    setBaseSize(base);
    // QWidget does not pass a base size set before its native window was
    // made on to that window, nor the same value set again.
    if (QWindow* window = windowHandle()) window->setBaseSize(base);
    resize(size);
}

void TForm1::FormShow() {
    SetDesktopClockHints(this);
    SetPlace();
    const int loaded = LoadImage();
    WatchTheFirstMap();
    // Once the picture has given the window its size, before it maps and
    // before any recovery dialog opens at its corner.
    KeepOnAMonitor();
    WatchMonitors();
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
        const qreal scale = HighestScale(*this);
        if (!PictureFileFitsMemoryBudget(name.c_str(), scale)) return 1;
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
        if (!FaceFitsMemoryBudget(read.biWidth, read.biHeight, read.biBitCount, scale)) {
            FreeImage();
            return 1;
        }

        // A top-down picture has a negative height; its rows still count. The
        // reader delivers no picture taller than an int.
        const BITMAPINFOHEADER& header = BmpInfo->bmiHeader;
        SetFaceSize({header.biWidth, static_cast<int>(BmpRowCount(header))});

        // Transparency: the top-left pixel's value is cut out everywhere.
        Region = nullptr;
        if (TRNS) {
            const int transparent = GetDibPixel(BmpInfo, BmpBits, 0, 0);
            Region = CreateRegionFromDib(BmpInfo, BmpBits, transparent);
            shape_->SetWindowRgn(Region);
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
    face_.Compose(ComputeFaceLayout(*this, width(), height(), clock_()), width(), height(), BmpHandle,
                  devicePixelRatioF());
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
    positionSave_->stop();
    // Qt's own position can be the one inside the window manager's frame.
    NoteWhereItStands();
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
    // Written from where the window last stood on the screen; a window that
    // never came on the screen stays where the file put it.
    const QPoint at = write ? lastOnScreen_.value_or(pos()) : pos();
    WindowSettings window{.Left = at.x(), .Top = at.y(), .CanMove = CanMove, .Place = Place};
    if (write) {
        WriteSettings(ini, *this, window);
        savedPosition_ = at;
        return;
    }
    ReadSettings(ini, *this, window);
    savedPosition_ = {window.Left, window.Top};
    move(window.Left, window.Top);
    CanMove = window.CanMove;
    Place = window.Place;
}
