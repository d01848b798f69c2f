#include "app/Unit1.h"

#include "app/ExceptionBox.h"
#include "app/FacePainter.h"
#include "imaging/bmp_reader.h"
#include "imaging/dib_pixels.h"
#include "platform/inifile.h"
#include "platform/qt/dib_image.h"
#include "platform/qt/message_box.h"
#include "platform/qt/window_shape.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

TForm1* Form1 = nullptr;

namespace {

const QString kLoadFailedAskAbort = QStringLiteral("画像の読込に失敗しました。\n中断しますか。");
const QString kLoadCaption = QStringLiteral("画像の読込");

FaceTime LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

// The bounding box of the pixels that differ between two frames, looked for
// within `within` only; the whole frame when their sizes differ.
QRect ChangedRect(const QImage& before, const QImage& after, const QRegion& within) {
    if (before.size() != after.size() || before.format() != after.format()) return after.rect();
    QRect changed;
    for (const QRect& r : within) {
        const QRect area = r & after.rect();
        if (area.isEmpty()) continue;
        const std::size_t rowBytes = static_cast<std::size_t>(area.width()) * 4;
        int top = -1, bottom = -1, left = area.right() + 1, right = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
            if (std::memcmp(a + area.left(), b + area.left(), rowBytes) == 0) continue;
            int x0 = area.left();
            while (a[x0] == b[x0]) ++x0;
            int x1 = area.right();
            while (a[x1] == b[x1]) --x1;
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
        if (top >= 0) changed |= QRect(QPoint(left, top), QPoint(right, bottom));
    }
    return changed;
}

// Copies the pixels of a region from one image into another of the same size and format.
void CopyPixels(QImage& to, const QImage& from, const QRegion& region) {
    for (const QRect& r : region) {
        const QRect area = r & to.rect() & from.rect();
        if (area.isEmpty()) continue;
        const std::size_t bytes = static_cast<std::size_t>(area.width()) * 4;
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(to.scanLine(y) + area.left() * 4, from.constScanLine(y) + area.left() * 4, bytes);
    }
}

// One line per showing, read by the desktop tests: the captions in order,
// "-" for a separator, "*" after a checked item, "!" after a disabled one.
void TraceMenu(const QMenu& menu) {
    QStringList items;
    for (const QAction* item : menu.actions()) {
        QString text = item->isSeparator() ? QStringLiteral("-") : item->text();
        if (item->isChecked()) text += u'*';
        if (!item->isEnabled()) text += u'!';
        items << text;
    }
    std::fprintf(stderr, "menu: %s\n", qUtf8Printable(items.join(u'|')));
}

}  // namespace

TForm1::TForm1(QWidget* owner, TimeSource clock)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      ClockSettings(ClockSettings::Zeroed()),  // nothing is set until the INI file is read
      clock_(clock ? std::move(clock) : TimeSource(LocalTimeNow)) {
    Form1 = this;
    setWindowTitle(QCoreApplication::applicationName());
    setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the whole area it repaints
    setAutoFillBackground(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));  // the button-face colour
    setPalette(pal);
    resize(kLayoutWidth, kLayoutHeight);

    shape_ = new WindowShape(this);
    BuildMenu();

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    ArmTimer();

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

void TForm1::BuildMenu() {
    PopupMenu = new QMenu(this);
    mnuAbout = PopupMenu->addAction(QStringLiteral("About"));
    mnuConf = PopupMenu->addAction(QStringLiteral("設定"));
    N1 = PopupMenu->addSeparator();
    mnuMove_Top = PopupMenu->addAction(QStringLiteral("最前面"));
    mnuMove_Normal = PopupMenu->addAction(QStringLiteral("通常"));
    mnuMove_Bottom = PopupMenu->addAction(QStringLiteral("最後面"));
    N3 = PopupMenu->addSeparator();
    mnuGoTo = PopupMenu->addAction(QStringLiteral("移動許可"));
    N2 = PopupMenu->addSeparator();
    mnuExit = PopupMenu->addAction(QStringLiteral("終了"));

    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    mnuConf->setObjectName(QStringLiteral("mnuConf"));
    mnuMove_Top->setObjectName(QStringLiteral("mnuMove_Top"));
    mnuMove_Normal->setObjectName(QStringLiteral("mnuMove_Normal"));
    mnuMove_Bottom->setObjectName(QStringLiteral("mnuMove_Bottom"));
    mnuGoTo->setObjectName(QStringLiteral("mnuGoTo"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    placeGroup_ = new QActionGroup(this);
    placeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* item : {mnuMove_Top, mnuMove_Normal, mnuMove_Bottom}) {
        item->setCheckable(true);
        placeGroup_->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { RunHandler([&] { mnuMove_Click(item); }); });
    }
    mnuGoTo->setCheckable(true);
    mnuGoTo->setChecked(true);

    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { RunHandler([this] { PopupMenuPopup(); }); });
    if (qEnvironmentVariableIsSet("VELMORIN_TRACE_MENU"))
        connect(PopupMenu, &QMenu::aboutToShow, this, [this] { TraceMenu(*PopupMenu); });
    connect(mnuGoTo, &QAction::triggered, this, [this] { RunHandler([this] { mnuGoToClick(); }); });
    connect(mnuExit, &QAction::triggered, this, [this] { RunHandler([this] { mnuExitClick(); }); });
    connect(mnuConf, &QAction::triggered, this, [this] { RunHandler([this] { mnuConfClick(); }); });
    connect(mnuAbout, &QAction::triggered, this, [this] { RunHandler([this] { mnuAboutClick(); }); });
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

void TForm1::FormShow() {
    SkipTaskbar(this);
    SetPlace();
    if (LoadImage() != 0) {
        if (StartupRecovery)
            StartupRecovery();
        else
            AskAbortAfterFailedLoad();
    }
}

void TForm1::AskAbortAfterFailedLoad() {
    if (MessageBox(this, kLoadFailedAskAbort, kLoadCaption, MB_ICONERROR | MB_YESNO) == IDYES) {
        // The window is not on the screen yet: close it once the loop runs.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

int TForm1::LoadImage() {
    try {
        const std::string name = FileName;  // used unchanged: relative to the current folder
        if (ReadBmpFile(name.c_str(), &BmpInfo, &BmpBits, &BmpHandle, &PalHandle) != 0) return 1;

        const BITMAPINFOHEADER& header = BmpInfo->bmiHeader;
        // A top-down picture has a negative height; its rows still count.
        const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        resize(header.biWidth, height);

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
    FreeBmpInfo(BmpInfo);
    if (BmpHandle) DeleteObject(BmpHandle);
    if (PalHandle) DeleteObject(PalHandle);
    Region = nullptr;
    BmpInfo = nullptr;
    BmpBits = nullptr;
    BmpHandle = nullptr;
    PalHandle = nullptr;
    // A new section may come at the same address.
    picture_ = QImage();
    pictureOf_ = nullptr;
    ground_ = QImage();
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
    const FaceLayout layout = ComputeFaceLayout(*this, width(), height(), clock_());
    // Converting the DIB costs more than all the drawing: do it once per picture.
    if (BmpHandle != pictureOf_) {
        picture_ = DibToQImage(BmpHandle);
        pictureOf_ = BmpHandle;
        ground_ = QImage();
    }
    const FaceGroundKey key = GroundKeyOf(layout, width(), height());
    if (ground_.isNull() || key != groundKey_) {
        ground_ = ComposeFaceGround(layout, width(), height(), picture_);
        groundKey_ = key;
        frame_ = QImage();
    }
    if (frame_.isNull()) {
        frame_ = ground_.copy();
        pending_ = QRegion(frame_.rect());
    } else {
        CopyPixels(frame_, ground_, handsArea_);
        pending_ |= handsArea_;
    }
    handsArea_ = DrawFaceHands(frame_, layout);
    pending_ |= handsArea_;
}

void TForm1::FormPaint() {
    ComposeFace();
    // The face is composed whole; only what changed since the last frame is
    // sent to the screen.
    const QRect changed = ChangedRect(shown_, frame_, pending_);
    lastPresented_ = changed;
    if (!isVisible()) {
        shown_ = QImage();  // the next showing sends the whole face
        pending_ = QRegion(frame_.rect());
        return;
    }
    const int paintsBefore = paints_;
    if (!changed.isEmpty()) {
        composedForTick_ = true;
        repaint(changed);
        composedForTick_ = false;
    }
    // Everything that differed lay in changed, which is on the screen now,
    // unless the window system took no paint.
    if (shown_.size() == frame_.size() && (changed.isEmpty() || paints_ != paintsBefore)) pending_ = QRegion();
}

void TForm1::paintEvent(QPaintEvent* event) {
    if (!composedForTick_) ComposeFace();
    ++paints_;
    QPainter painter(this);
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), frame_, r);
    if (shown_.size() == frame_.size() && shown_.format() == frame_.format()) {
        CopyPixels(shown_, frame_, event->region());
    } else if (event->region().contains(frame_.rect())) {
        shown_ = frame_.copy();
    }
}

void TForm1::RepaintNow() {
    ComposeFace();
    composedForTick_ = true;
    repaint();
    composedForTick_ = false;
}

// ---- Placement, dragging and the menu ----------------------------------------

void TForm1::SetPlace() {
    Qt::WindowFlags flags = windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint);
    if (Place == 1) flags |= Qt::WindowStaysOnTopHint;
    else if (Place == 2) flags |= Qt::WindowStaysOnBottomHint;
    if (flags == windowFlags()) return;
    // Told to the live window directly: QWidget::setWindowFlags would hide and
    // re-create it, and the clock would flash.
    overrideWindowFlags(flags);
    if (QWindow* handle = windowHandle()) handle->setFlags(flags);
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    if (!CanMove || event->button() != Qt::LeftButton) return;
    if (StartSystemMove(this, event->globalPosition().toPoint())) return;
    // No window manager to move it: follow the pointer ourselves.
    manualDrag_ = true;
    dragOffset_ = event->globalPosition().toPoint() - ScreenPosition(this);
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    if (manualDrag_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) manualDrag_ = false;
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TForm1::PopupMenuPopup() {
    mnuAbout->setEnabled(true);
    mnuConf->setEnabled(true);
    mnuMove_Top->setChecked(false);
    mnuMove_Normal->setChecked(false);
    mnuMove_Bottom->setChecked(false);
    if (Place == 1) {
        mnuMove_Top->setChecked(true);
        mnuAbout->setEnabled(false);
        mnuConf->setEnabled(false);
    } else if (Place == 2) {
        mnuMove_Bottom->setChecked(true);
    } else {
        mnuMove_Normal->setChecked(true);
    }
    mnuGoTo->setChecked(CanMove);
}

void TForm1::mnuMove_Click(QAction* sender) {
    if (sender == mnuMove_Top) Place = 1;
    else if (sender == mnuMove_Bottom) Place = 2;
    else if (sender == mnuMove_Normal) Place = 0;
    SetPlace();
    RepaintNow();
}

void TForm1::mnuGoToClick() {
    CanMove = !CanMove;
    RepaintNow();
}

void TForm1::mnuExitClick() { close(); }

// ---- Settings ----------------------------------------------------------------

void TForm1::IniLoadSave(bool write) {
    platform::TIniFile ini(IniPathForExecutable(QCoreApplication::applicationFilePath().toStdString()));
    // Written from where the window really stands: Qt's idea of the position
    // can be stale once the window manager has reparented the window.
    const QPoint at = write ? ScreenPosition(this) : pos();
    WindowSettings window{at.x(), at.y(), CanMove, Place};
    if (write) {
        WriteSettings(ini, *this, window);
        return;
    }
    ReadSettings(ini, *this, window);
    move(window.Left, window.Top);
    CanMove = window.CanMove;
    Place = window.Place;
}
