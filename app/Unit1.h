// The clock window: a frameless window of the dial picture's size that draws
// the hour marks and hands over the picture once a second.
#pragma once

#include "app/ClockSettings.h"
#include "app/FaceGeometry.h"
#include "app/FacePainter.h"
#include "platform/gdi.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class WindowShape;

class TForm1 : public QWidget, public ClockSettings {
public:
    using TimeSource = std::function<FaceTime()>;

    // The layout's client size, kept until a picture is loaded.
    static constexpr int kLayoutWidth = 255;
    static constexpr int kLayoutHeight = 227;

    explicit TForm1(QWidget* owner = nullptr, TimeSource clock = {});
    ~TForm1() override;

    // Components of the layout.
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

    // The face image: all null, or one loaded picture (Region only while applied).
    BITMAPINFO* BmpInfo = nullptr;
    void* BmpBits = nullptr;
    HBITMAP BmpHandle = nullptr;
    HPALETTE PalHandle = nullptr;
    HRGN Region = nullptr;

    bool CanMove = false;
    int Place = 0;

    void IniLoadSave(bool write);
    void FormShow();
    int LoadImage();
    void FreeImage();
    void FormPaint();
    void Timer1Timer();
    void FormDestroy();

    void SetPlace();
    void PopupMenuPopup();
    void mnuMove_Click(QAction* sender);
    void mnuGoToClick();
    void mnuExitClick();
    // The settings exchange with Form2 (app/ConfigExchange.cpp): false shows
    // the dialog, true takes its present values; 1 when the new picture failed.
    int ConfigDialog(bool takeOnly);
    void mnuConfClick();
    void mnuAboutClick();  // app/AboutCommand.cpp

    // What the last FormPaint composed, and the part of it that reached the screen.
    const QImage& ComposedFace() const { return frame_; }
    QRect LastPresentedRect() const { return lastPresented_; }
    const WindowShape& Shape() const { return *shape_; }
    // Milliseconds from now until just after the next whole second.
    static int MsecToNextSecond();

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

private:
    void BuildMenu();
    void ComposeFace();
    void RepaintNow();
    void ArmTimer();
    void AskAbortAfterFailedLoad();

    TimeSource clock_;
    WindowShape* shape_ = nullptr;
    QActionGroup* placeGroup_ = nullptr;
    QImage picture_;               // the loaded DIB as an image, made at the first paint
    HBITMAP pictureOf_ = nullptr;  // the section picture_ was made from
    QImage ground_;                // white, picture and marks: redrawn only when they change
    FaceGroundKey groundKey_;
    // The face is kept between ticks: each tick puts the ground back under
    // the last hands and draws the new ones. What differs from the screen can
    // only lie in pending_ (the hands drawn since the last full present).
    QImage frame_;
    QRegion handsArea_;
    QRegion pending_;
    QImage shown_;  // what the screen shows; null when that is not known
    int paints_ = 0;
    QRect lastPresented_;
    bool composedForTick_ = false;
    bool shownOnce_ = false;
    bool destroyed_ = false;
    bool manualDrag_ = false;
    QPoint dragOffset_;
};

extern TForm1* Form1;
