// A window's life on the desktop: where it last stood on the screen and when
// that goes to the settings file, the monitors it is kept on, its size at
// each monitor's scale, a first map the window manager lost, and its
// stacking place. Installed on the window as WindowShape is: a child that
// watches the window's events.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

class DesktopPresence : public QObject {
public:
    // savePosition writes the settings; it runs once a moved window has come
    // to rest away from the position the file holds.
    DesktopPresence(QWidget* window, std::function<void()> savePosition);

    // Where the window stood the last time it was on the screen, as the X
    // server had it. Once it is hidden, the window manager may already have
    // taken the window back and the server reports (0, 0); so it is tracked
    // while mapped, never read after.
    void NoteWhereItStands();
    // What the file is to hold: where the user last had the window stand.
    // A place the window manager gives it as it maps (a tiling or centring
    // one, a frame's offset) is not the user's; moves once it has come to
    // rest there are (a drag, a move through the window manager, a zoom). A
    // window that never came on the screen stays where the file put it.
    QPoint PositionToSave() const;
    // The file holds `at` now, as read or just written.
    void PositionSaved(QPoint at) { savedPosition_ = at; }
    bool SavePending() const;
    void CancelPendingSave();
    // The window is going: its moves are still noted but start no save.
    void StopSaving() { saving_ = false; }

    // The window's size in logical pixels, kept at every scale: the window
    // manager gets the base size that keeps its device pixels exact.
    void SetFaceSize(QSize size);

    // Once the window has its size and its native window, before it maps:
    // brings it onto a monitor, keeps it on one as monitors come and go,
    // keeps its size on a monitor of another scale, and looks again for a
    // first map that was lost.
    void Arrive();
    // A window stored on a monitor that is gone (a laptop off its dock) would
    // stand where nobody can see or right-click it: it comes to the nearest
    // monitor.
    void KeepOnAMonitor();

    // The window manager's stacking place: kPlaceTop above the others,
    // kPlaceBottom below them, any other value among them.
    void SetPlace(int place);
    // A start-up question held Qt's show of the window, and the window was
    // mapped meanwhile (see WatchTheFirstMap): once Qt's show is done, the
    // window manager is asked again for the window's states.
    void AskStatesAgainAfterALateShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchTheFirstMap();
    // Once mapped: a window the window manager put elsewhere than it asked
    // asks once more for its own place; the moves until the answer are the
    // window manager's.
    void Mapped();
    void Settled();
    void WatchMonitors();

    QWidget* window_;
    std::function<void()> savePosition_;
    std::optional<QPoint> lastOnScreen_;
    // Where the window asked to stand as it mapped, or where the user moved
    // it since; nullopt before it first asks.
    std::optional<QPoint> chosen_;
    // From Arrive until the window stands where it asked, or the window
    // manager has answered.
    bool settling_ = false;
    QTimer* rest_ = nullptr;
    bool placedAfterMap_ = false;  // the compositor places the window after it maps
    // Where the file puts the window, as read or last written; a move away
    // from it is saved once the window has come to rest.
    QPoint savedPosition_;
    QTimer* positionSave_ = nullptr;
    bool saving_ = true;
    bool toldWhileManaged_ = false;
    QSize faceSize_;
};
