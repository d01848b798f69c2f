// The clock window: a frameless window of the dial picture's size that draws
// the hour marks and hands over the picture once a second.
#pragma once

#include "ClockLook.h"
#include "ClockSettings.h"
#include "ClockZone.h"
#include "FaceFrame.h"
#include "FaceGeometry.h"
#include "LoadedDial.h"
#include "SettingsStore.h"
#include "SettingsLocation.h"
#include "TickSchedule.h"
#include "WindowDrag.h"
#include "ZoneTime.h"
#include "gdi.h"

#include <cstdint>

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class AlphaPicture;
class ClockGestures;
class ClockMenu;
class DesktopPresence;
class DialWindow;
class SettingsExchange;
class SettingsWatch;
class TForm2;
class TimeJumps;
class FacePresenter;
class WindowShape;

namespace platform { class TIniFile; }

class TForm1 : public QWidget {
    // Before the face-image fields, which are its own.
    LoadedDial dial_;

public:
    using TimeSource = ClockZone::TimeSource;

    // The layout's client size, kept until a picture is loaded.
    static constexpr int kLayoutWidth = 255;
    static constexpr int kLayoutHeight = 227;

    // The clock on `settingsFile`, chosen for the program at `executable`,
    // which also finds the dials beside it.
    TForm1(QWidget* owner, TimeSource clock, SettingsFile settingsFile, const std::string& executable);
    // The same with the settings file chosen here for the running program:
    // configFile is the --config file, or empty for the usual place.
    explicit TForm1(QWidget* owner = nullptr, TimeSource clock = {}, const std::string& configFile = {});
    ~TForm1() override;

    // The settings dialog that mnuConf opens (Form2), given once by its owner;
    // or the way to build it the first time it is asked for, so that a clock
    // that is never configured starts without it.
    void SetSettingsDialog(TForm2& dialog);
    void SetSettingsDialog(std::function<TForm2&()> build);

    // Components of the layout; the menu and its items are ClockMenu's.
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuConf = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* mnuGoTo = nullptr;
    QAction* mnuMove_Top = nullptr;
    QAction* mnuMove_Normal = nullptr;
    QAction* mnuMove_Bottom = nullptr;
    QAction* mnuAbout = nullptr;

    // The face image: the loaded dial's BMP picture, all null without one
    // (Region owned by the window's shape once applied).
    BmpInfoHolder& BmpInfo = dial_.BmpInfo;
    void*& BmpBits = dial_.BmpBits;
    BitmapHolder& BmpHandle = dial_.BmpHandle;
    PaletteHolder& PalHandle = dial_.PalHandle;
    HRGN& Region = dial_.Region;

    // The face's settings, taken from the file and the settings dialog and
    // given to them whole; value-initialised, nothing is set until the file is read.
    ClockSettings Settings;

    // What only the window keeps, taken from the file and given to it whole:
    // the menu's choices, and what gestures on the clock or the file alone
    // set. Left and Top are as last read; where the window stands now is
    // its presence's to say.
    WindowSettings Window;
    bool& CanMove = Window.CanMove;
    int& Place = Window.Place;

    void IniLoadSave(bool write);
    // The settings file changed behind the clock's back (SettingsWatch):
    // what another hand changed in it is shown as the dialog's OK shows a
    // change. The clock's own writes change nothing here.
    void SettingsFileChanged();
    // How many times the file's changes were taken, and its watch.
    int SettingsFileReloads() const { return store_.Reloads(); }
    const SettingsWatch& SettingsFileWatch() const { return store_.Watch(); }
    // Writes every setting now, so that the file holds what the user last
    // chose however the process ends (a broken X connection, SIGKILL, a power
    // cut). The save at exit still reports a file that cannot be written;
    // these say so once, on stderr, and the clock goes on.
    void SaveSettings();
    void FormShow();
    int LoadImage();
    void FreeImage();
    void FormPaint();
    void Timer1Timer();
    void FormDestroy();

    // Placement and the menu's handlers.
    void SetPlace();
    void PopupMenuPopup();
    void mnuMove_Click(QAction* sender);
    void mnuGoToClick();
    void mnuExitClick();
    // The settings exchange with the settings dialog (SettingsExchange):
    // false shows the dialog, true takes its present values; 1 when the new
    // picture failed. The start-up recovery shows the dialog with Apply off.
    int ConfigDialog(bool takeOnly, bool startupMode = false);
    // What OK and Apply do with the settings taken: saves them and loads the picture again.
    int TakeSettings(const ClockSettings& settings);
    void mnuConfClick();
    void mnuAboutClick();

    // What the last FormPaint composed, and the part of it that reached the screen.
    const QImage& ComposedFace() const { return face_.Image(); }
    QRect LastPresentedRect() const;
    // SCALE as the clock shows it: clamped, and limited to the memory budget.
    int ZoomInUse() const;
    const WindowShape& Shape() const;
    // A PNG or SVG dial in place of the BMP one; null otherwise.
    const AlphaPicture* AlphaDial() const { return dial_.Alpha(); }
    const SettingsFile& SettingsFileInUse() const { return store_.File(); }
    // The file a picture setting opens (see FindDial).
    std::string PictureFile(const std::string& fileName) const { return FindDial(fileName, dialFolders_); }
    // Milliseconds from now until just after the next whole second.
    static int MsecToNextSecond();
    // Milliseconds until the face may next change: the next second; the next
    // frame of a sweeping second hand; without a second hand, the next time
    // the hour or minute hand moves or the zone changes its offset.
    int MsecToNextWake();
    // The same from `moment`, the system clock read once.
    int MsecToNextWakeAt(WallTime moment);
    // The zone the face shows (TIMEZONE, else the system's) and the text of
    // the tooltip: date, time and, when TIMEZONE is in use, its name.
    const ::TimeZone& ShownZone() const { return zone_.Zone(); }
    QString DateTipText(std::chrono::system_clock::time_point moment) const;
    // The time jumped or a zone file changed: the zone is read again and
    // the face shows the new time now.
    void TimeJumped(bool zoneFilesChanged);

    // Runs when the start-up load fails; the settings dialog replaces the
    // plain question with its recovery loop.
    std::function<void()> StartupRecovery;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void EndManualDrag();
    // The face of now; ticks still queued are cancelled first, since they
    // no longer follow what is shown.
    void ComposeFace();
    void ComposeFaceAt(FaceTime time);
    void RepaintNow();
    void ArmTimer();
    // The realtime alarm for a wake due then (see AlarmFor).
    void ExpectWakeAt(WallTime wakeAt);
    // Composes this second's frame and those of the next minute and leaves
    // their showing to the presenter: true when they are queued.
    bool QueueTicks();
    void WatchTheScaleForThePicture();
    void ChooseZone();
    // Settings and the file (app/Unit1.cpp).
    StoredSettings CurrentSettings(QPoint at) const;
    void ShowStoredSettings(const StoredSettings& stored);
    bool Sweeping() const { return Window.Sweep && Settings.S_LENGTH > 0; }
    // Zoomed, the face keeps the coordinates of its own pixels.
    QSize OwnFaceSize() const;

    // The face's time and its zone.
    ClockZone zone_;
    TimeJumps* jumps_ = nullptr;
    SettingsStore store_;
    std::vector<std::string> dialFolders_;
    DesktopPresence* presence_ = nullptr;
    std::unique_ptr<ClockGestures> gestures_;
    std::unique_ptr<DialWindow> dialWindow_;
    std::unique_ptr<SettingsExchange> exchange_;
    std::unique_ptr<ClockMenu> menu_;
    FaceFrame face_;
    bool shownOnce_ = false;
    bool destroyed_ = false;
    WindowDrag drag_{*this};
    std::unique_ptr<FacePresenter> presenter_;
};

extern TForm1* Form1;
