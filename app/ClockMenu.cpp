// The clock window's stacking place, dragging and context menu.
#include "Unit1.h"

#include "DesktopPresence.h"
#include "exception_box.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QMenu>

#include <cstdio>

namespace {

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

void TForm1::BuildMenu() {
    PopupMenu = new QMenu(this);
    mnuAbout = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "About"));
    mnuConf = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "設定"));
    N1 = PopupMenu->addSeparator();
    mnuMove_Top = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "最前面"));
    mnuMove_Normal = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "通常"));
    mnuMove_Bottom = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "最後面"));
    N3 = PopupMenu->addSeparator();
    mnuGoTo = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "移動許可"));
    N2 = PopupMenu->addSeparator();
    mnuExit = PopupMenu->addAction(QCoreApplication::translate("ClockMenu", "終了"));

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

void TForm1::SetPlace() { presence_->SetPlace(Place); }

void TForm1::mousePressEvent(QMouseEvent* event) { drag_.Press(*event, CanMove); }

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    if (drag_.Move(*event)) EndManualDrag();
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_.Release(*event)) EndManualDrag();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) { PopupMenu->popup(event->globalPos()); }

void TForm1::PopupMenuPopup() {
    mnuAbout->setEnabled(true);
    mnuConf->setEnabled(true);
    mnuMove_Top->setChecked(false);
    mnuMove_Normal->setChecked(false);
    mnuMove_Bottom->setChecked(false);
    if (Place == kPlaceTop) {
        mnuMove_Top->setChecked(true);
        mnuAbout->setEnabled(false);
        mnuConf->setEnabled(false);
    } else if (Place == kPlaceBottom) {
        mnuMove_Bottom->setChecked(true);
    } else {
        mnuMove_Normal->setChecked(true);
    }
    mnuGoTo->setChecked(CanMove);
}

void TForm1::mnuMove_Click(QAction* sender) {
    if (sender == mnuMove_Top) Place = kPlaceTop;
    else if (sender == mnuMove_Bottom) Place = kPlaceBottom;
    else if (sender == mnuMove_Normal) Place = kPlaceNormal;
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
