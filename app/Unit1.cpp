#include "Unit1.h"

#include "AboutCommand.h"
#include "ClockGestures.h"
#include "ClockMenu.h"
#include "ConfigExchange.h"
#include "DesktopPresence.h"
#include "DialWindow.h"
#include "FacePresenter.h"
#include "ScreenScale.h"
#include "SettingsWatch.h"
#include "TickSchedule.h"
#include "TimeJumps.h"
#include "inifile.h"
#include "exception_box.h"
#include "window_manager.h"
#include "window_shape.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QShowEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>

TForm1* Form1 = nullptr;

namespace {

// Without a second hand the clock sleeps at most this long between checks.
constexpr int kLongestSleepSeconds = 3600;
// Seconds a queue of ticks in the X server covers, this one included.
constexpr int kQueuedTicks = 60;

std::string RunningProgram() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace

TForm1::TForm1(QWidget* owner, TimeSource clock, const std::string& configFile)
    : TForm1(owner, std::move(clock),
             ChooseSettingsFile(RunningProgram(), configFile, UserEnvironment::FromProcess()), RunningProgram()) {}

TForm1::TForm1(QWidget* owner, TimeSource clock, SettingsFile settingsFile, const std::string& executable)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      zone_(std::move(clock)),
      store_(*this, std::move(settingsFile), [this] { RunHandler([this] { SettingsFileChanged(); }); }),
      dialFolders_(DialFolders(executable, store_.File().path)) {
    Form1 = this;
    setWindowTitle(QCoreApplication::applicationName());
    setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the whole area it repaints
    // The date tip on hover whether or not the clock is the active window,
    // which a clock on the desktop seldom is.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));  // the button-face colour
    setPalette(pal);
    presence_ = new DesktopPresence(this, [this] { SaveSettings(); });
    presence_->SetFaceSize({kLayoutWidth, kLayoutHeight});
    gestures_ = std::make_unique<ClockGestures>(*this, *presence_, dial_, Window, QSize(kLayoutWidth, kLayoutHeight),
                                                [this] { SaveSettings(); });
    presenter_ = MakeFacePresenter(*this, face_, [this] { ComposeFace(); });
    dialWindow_ = std::make_unique<DialWindow>(
        *this,
        [this](QPoint at) {
            destroy();
            setAttribute(Qt::WA_TranslucentBackground);
            move(at);
            create();
        },
        face_, *presenter_, dial_, *presence_, Settings, Window, *gestures_);
    exchange_ = std::make_unique<SettingsExchange>(
        *this, [this](const ClockSettings& settings) { return TakeSettings(settings); },
        [this](const std::string& name) { return PictureFile(name); });
    menu_ = std::make_unique<ClockMenu>(*this, ClockMenu::Handlers{
        .popup = [this] { PopupMenuPopup(); },
        .about = [this] { mnuAboutClick(); },
        .settings = [this] { mnuConfClick(); },
        .place = [this](QAction* item) { mnuMove_Click(item); },
        .move = [this] { mnuGoToClick(); },
        .exit = [this] { mnuExitClick(); },
    });
    const ClockMenu::Items& menu = menu_->Menu();
    PopupMenu = menu.PopupMenu;
    mnuAbout = menu.mnuAbout;
    mnuConf = menu.mnuConf;
    N1 = menu.N1;
    mnuMove_Top = menu.mnuMove_Top;
    mnuMove_Normal = menu.mnuMove_Normal;
    mnuMove_Bottom = menu.mnuMove_Bottom;
    N3 = menu.N3;
    mnuGoTo = menu.mnuGoTo;
    N2 = menu.N2;
    mnuExit = menu.mnuExit;

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    jumps_ = new TimeJumps(this, [this](TimeJumps::Jump jump) {
        RunHandler([this, jump] { TimeJumped(jump == TimeJumps::Jump::ZoneFile); });
    });

    Settings.FileName.clear();
    IniLoadSave(false);
    store_.StartWatching();
    if (const int zoom = ScaleInUse(Window.Scale); zoom != 100) gestures_->SizeTheFace(gestures_->FaceSize(), zoom);
    gestures_->ApplyOpacity();
    ChooseZone();
    // Once the settings are read: whether a second hand is drawn decides when the clock wakes.
    ArmTimer();
    // The stored place goes into the window's flags before the native window
    // exists. Set later on a created but unmapped window, Qt's X11 backend
    // replaces that window with a new one when it is mapped, and the taskbar
    // state and the outline given to the first one are lost. FormShow's own
    // SetPlace then finds nothing to change.
    SetPlace();
    dialWindow_->Prepare(PictureFile(Settings.FileName));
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
        if (dial_.Empty()) return;
        const int fitting = dial_.ZoomShown(devicePixelRatioF(), ScaleInUse(Window.Scale), Settings.FileName);
        if (fitting == gestures_->ZoomInUse()) return;
        if (fitting != 0) {
            // A smaller zoom that fits, or the asked one again on a lower scale.
            gestures_->SizeTheFace(gestures_->FaceSize(), fitting);
            return;
        }
        std::fprintf(stderr, "velmorin: %s: the face of this picture does not fit in memory at scale %g\n",
                     Settings.FileName.c_str(), devicePixelRatioF());
        FreeImage();
        gestures_->SizeTheFace({kLayoutWidth, kLayoutHeight});
    });
}

void TForm1::FormShow() {
    SetDesktopClockHints(this);
    gestures_->ApplyOpacity();  // the native window exists now: its exact value
    SetPlace();
    const int loaded = LoadImage();
    // Once the picture has given the window its size, before it maps and
    // before any recovery dialog opens at its corner.
    presence_->Arrive();
    WatchTheScaleForThePicture();
    ArmTimer();  // for the picture's size
    if (loaded != 0) {
        if (StartupRecovery) {
            StartupRecovery();
        } else if (AskAbortAfterFailedLoad(this)) {
            // The window is not on the screen yet: close it once the loop runs.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        presence_->AskStatesAgainAfterALateShow();
    }
}

int TForm1::LoadImage() {
    try {
        // Judged at the highest scale of any monitor the clock may be moved to.
        // Relative to the current folder, unless only the settings' folder or
        // the installed dials have it.
        if (dial_.Load(PictureFile(Settings.FileName), Settings.FileName, HighestScale(*this), ScaleInUse(Window.Scale),
                       {.colourKey = Settings.TRNS, .keyToAlpha = dialWindow_->CutOutByAlpha()}) != 0)
            return 1;
        gestures_->SizeTheFace(dial_.OwnSize(), dial_.Zoom());
        dialWindow_->Show();
        return 0;
    } catch (...) {
        return 1;
    }
}

void TForm1::FreeImage() {
    dialWindow_->Forget();
    dial_.Free();
    face_.ForgetPicture();
}

void TForm1::FormDestroy() {
    FreeImage();
    IniLoadSave(true);
}

int TForm1::ZoomInUse() const { return gestures_->ZoomInUse(); }

const WindowShape& TForm1::Shape() const { return dialWindow_->Shape(); }

QSize TForm1::OwnFaceSize() const { return gestures_->ZoomInUse() == 100 ? size() : gestures_->FaceSize(); }

void TForm1::wheelEvent(QWheelEvent* event) {
    if (!gestures_->Wheel(*event)) QWidget::wheelEvent(event);
}

// ---- The tick and the paint -------------------------------------------------

int TForm1::MsecToNextSecond() { return MsecToWake(MsIntoSecond(std::chrono::system_clock::now()), {}); }

int TForm1::MsecToNextWake() { return MsecToNextWakeAt(std::chrono::system_clock::now()); }

int TForm1::MsecToNextWakeAt(WallTime moment) try {
    using namespace std::chrono;
    if (Settings.S_LENGTH > 0 && !Sweeping()) return MsecToWake(MsIntoSecond(moment), {});
    FaceTime now = zone_.SystemsClock() ? FaceTimeAt(zone_.Zone(), moment) : zone_.Now();
    const int intoSecond = now.millisecond;
    const QSize own = OwnFaceSize();
    if (Sweeping()) {
        const int frames = SweepFramesPerSecond(Settings, own.width(), own.height(),
                                                devicePixelRatioF() * gestures_->ZoomInUse() / 100);
        return MsecToWake(intoSecond, {NextChange::Kind::SweepFrame, frames});
    }
    now.millisecond = 0;
    const std::int64_t utc = duration_cast<seconds>(moment.time_since_epoch()).count();
    std::int64_t limit = kLongestSleepSeconds;
    if (const std::optional<std::int64_t> change = zone_.Zone().NextChangeAfter(utc)) limit = std::min(limit, *change - utc);
    const int sleep = SecondsToNextHandChange(Settings, own.width(), own.height(), now,
                                              static_cast<int>(std::max<std::int64_t>(limit, 1)));
    return MsecToWake(intoSecond, {NextChange::Kind::HandMove, 1, sleep});
} catch (...) {
    // A time source that fails is reported by the paint; the clock ticks on.
    return MsecToWake(MsIntoSecond(moment), {});
}

void TForm1::ArmTimer() {
    const WallTime now = std::chrono::system_clock::now();
    const int wait = MsecToNextWakeAt(now);
    Timer1->start(wait);
    ExpectWakeAt(now + std::chrono::milliseconds(wait));
}

// Where the ticks go to the X server themselves, arming the alarm costs more
// than the wake (see AlarmFor).
void TForm1::ExpectWakeAt(WallTime wakeAt) { jumps_->ExpectWakeAt(wakeAt, presenter_->SendsItself()); }

void TForm1::TimeJumped(bool zoneFilesChanged) {
    if (zoneFilesChanged) {
        tzset();  // for Qt and anything else that asks the C library
        ChooseZone();
    }
    ArmTimer();
    FormPaint();
}

void TForm1::ChooseZone() { jumps_->WatchFiles(zone_.Choose(Window.TimeZone)); }

QString TForm1::DateTipText(std::chrono::system_clock::time_point moment) const { return zone_.DateTipText(moment); }

bool TForm1::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // Qt asks only while the pointer rests without a button pressed, and a
    // press hides the tip, so the menu and a drag start as before.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                       DateTipText(std::chrono::system_clock::now()), this);
    return true;
}

void TForm1::Timer1Timer() {
    ArmTimer();  // first, so an exception in the paint does not stop the clock
    RunHandler([this] {
        if (!QueueTicks()) FormPaint();
    });
}

bool TForm1::QueueTicks() {
    // Only the system's clock gives later seconds now, and only a ticking
    // second hand holds still within each.
    if (!zone_.SystemsClock() || Settings.S_LENGTH <= 0 || Sweeping()) return false;
    const std::optional<WallTime> next = presenter_->Queue(
        kQueuedTicks, [this](WallTime second) { ComposeFaceAt(FaceTimeAt(zone_.Zone(), second)); });
    if (!next) return false;
    // Awake again for the next queue, or the realtime alarm once the clock is set.
    Timer1->start(MsecUntil(*next, std::chrono::system_clock::now()));
    ExpectWakeAt(*next);
    return true;
}

void TForm1::ComposeFace() {
    if (presenter_->Cancel()) ArmTimer();
    ComposeFaceAt(zone_.Now());
}

void TForm1::ComposeFaceAt(FaceTime now) {
    if (!Sweeping()) now.millisecond = 0;
    face_.KeepSecondHandCoverage(!Sweeping());
    const QSize own = OwnFaceSize();
    face_.Compose(ComputeFaceLayout(Settings, own.width(), own.height(), now), own.width(), own.height(),
                  BmpHandle, devicePixelRatioF(), {.scalePercent = gestures_->ZoomInUse(), .smooth = Window.Smooth});
}

void TForm1::FormPaint() {
    ComposeFace();
    presenter_->Show();
}

void TForm1::paintEvent(QPaintEvent*) { presenter_->Paint(); }

void TForm1::RepaintNow() {
    ArmTimer();  // the settings may have given or taken the second hand
    ComposeFace();
    presenter_->ShowWhole();
}

QRect TForm1::LastPresentedRect() const { return presenter_->LastSent(); }

// ---- Settings ----------------------------------------------------------------

void TForm1::SaveSettings() {
    presence_->CancelPendingSave();
    // Qt's own position can be the one inside the window manager's frame.
    presence_->NoteWhereItStands();
    try {
        IniLoadSave(true);
        store_.Saved();
    } catch (const std::exception& error) {
        store_.SaveFailed(error);
    }
}

StoredSettings TForm1::CurrentSettings(QPoint at) const {
    WindowSettings window = Window;
    window.Left = at.x();
    window.Top = at.y();
    return {Settings, window};
}

void TForm1::IniLoadSave(bool write) {
    if (write) {
        StoredSettings mine = CurrentSettings(presence_->PositionToSave());
        // A key edited by hand since the last save is the newest value: it is kept, and shown.
        StoredSettings before;
        const bool edited = store_.Write(mine, before);
        presence_->PositionSaved({mine.window.Left, mine.window.Top});
        // Shown once this save's caller is done, on what the clock holds by then.
        if (edited && !destroyed_)
            QMetaObject::invokeMethod(
                this,
                [this, before, edits = mine] {
                    RunHandler([&] {
                        StoredSettings shown = CurrentSettings(presence_->PositionToSave());
                        TakeChangedKeys(before, edits, shown);
                        ShowStoredSettings(shown);
                    });
                },
                Qt::QueuedConnection);
        return;
    }
    const StoredSettings stored = store_.Read();
    Settings = stored.settings;
    Window = stored.window;
    presence_->PositionSaved({Window.Left, Window.Top});
    move(Window.Left, Window.Top);
}

void TForm1::SettingsFileChanged() {
    StoredSettings mine = CurrentSettings(presence_->PositionToSave());
    if (!store_.TakeHandEdits(mine)) return;
    ShowStoredSettings(mine);
}

// As at start and as the menu and the dialog apply them: values out of
// range are shown as at start, and the file keeps them as written.
void TForm1::ShowStoredSettings(const StoredSettings& stored) {
    const WindowSettings before = Window;
    Window = stored.window;
    const QPoint at(Window.Left, Window.Top);
    if (at != presence_->PositionToSave()) {
        presence_->PositionSaved(at);
        move(at);
        presence_->KeepOnAMonitor();
    }
    if (Window.Place != before.Place) SetPlace();
    gestures_->ApplyOpacity();
    if (Window.TimeZone != before.TimeZone) {
        zone_.ReportUnknownAgain();
        ChooseZone();
    }
    (void)TakeSettings(stored.settings);
}

// ---- The settings dialog and About -------------------------------------------

void TForm1::SetSettingsDialog(TForm2& dialog) { exchange_->SetDialog(dialog); }

void TForm1::SetSettingsDialog(std::function<TForm2&()> build) { exchange_->SetDialog(std::move(build)); }

int TForm1::ConfigDialog(bool takeOnly, bool startupMode) {
    if (takeOnly) return TakeSettings(exchange_->Present());
    const std::optional<ClockSettings> chosen = exchange_->Ask(Settings, startupMode);
    return chosen ? TakeSettings(*chosen) : 0;
}

int TForm1::TakeSettings(const ClockSettings& settings) {
    Settings = settings;
    // Kept even when the picture then fails: the dialog shows them again,
    // and they are what the user chose.
    SaveSettings();
    FreeImage();
    const int result = LoadImage();
    RepaintNow();  // whatever the result: a failed load leaves the face without its picture
    return result;
}

void TForm1::mnuConfClick() {
    int result = ConfigDialog(false);
    while (result != 0) {
        if (AskAbortAfterFailedLoad(this)) {
            close();
            break;
        }
        // The dialog now shows the settings that failed: they were taken over
        // before the load.
        result = ConfigDialog(false);
    }
}

void TForm1::mnuAboutClick() { ShowAboutBox(*this); }

// ---- Placement, the menu and dragging ----------------------------------------

void TForm1::SetPlace() { presence_->SetPlace(Place); }

void TForm1::PopupMenuPopup() { menu_->ShowChoices(Place, CanMove); }

void TForm1::mnuMove_Click(QAction* sender) {
    if (const std::optional<int> place = menu_->PlaceOf(sender)) Place = *place;
    SaveSettings();  // before the window manager shows the change
    SetPlace();
    RepaintNow();
}

void TForm1::mnuGoToClick() {
    CanMove = !CanMove;
    SaveSettings();
    RepaintNow();
}

void TForm1::mnuExitClick() { close(); }

void TForm1::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TForm1::mousePressEvent(QMouseEvent* event) { drag_.Press(*event, CanMove); }

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Move(*event)) EndManualDrag();
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_.Release(*event)) EndManualDrag();
}

// A drag the window followed has ended: its place is saved now.
void TForm1::EndManualDrag() {
    if (presence_->SavePending()) SaveSettings();
}
