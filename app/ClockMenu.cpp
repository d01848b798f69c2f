/*
 * Builds the context menu from one table and runs what is chosen through RunHandler. A second
 * table ties the place items to their stacking values and serves the radio group, the checks and
 * the lookup alike, so a new place needs a row in both. The owner's popup handler runs just before
 * the menu shows, which is the moment to bring checks and greyed items up to date.
 */
#include "ClockMenu.h"

#include "ClockSettings.h"
#include "exception_box.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

using Items = ClockMenu::Items;
using Handlers = ClockMenu::Handlers;

// Pointers to members let one constant table serve any ClockMenu: `item` says which field of Items
// receives the action, `handler` which function of Handlers it runs. A row without a handler is a
// separator or a place item; the place handler takes the item as its argument and is connected on
// its own.
struct ItemRow {
    QAction* Items::*item;
    const char* name;     // the layout's; null for a separator
    const char* caption;  // translated in the context "ClockMenu", which gives the access keys
    std::function<void()> Handlers::*handler = nullptr;  // a place's is the place handler
};

// The layout's items in their order.
constexpr ItemRow kItems[] = {
    {&Items::mnuAbout, "mnuAbout", QT_TRANSLATE_NOOP("ClockMenu", "About"), &Handlers::about},
    {&Items::mnuConf, "mnuConf", QT_TRANSLATE_NOOP("ClockMenu", "設定"), &Handlers::settings},
    {&Items::N1, nullptr, nullptr},
    {&Items::mnuMove_Top, "mnuMove_Top", QT_TRANSLATE_NOOP("ClockMenu", "最前面")},
    {&Items::mnuMove_Normal, "mnuMove_Normal", QT_TRANSLATE_NOOP("ClockMenu", "通常")},
    {&Items::mnuMove_Bottom, "mnuMove_Bottom", QT_TRANSLATE_NOOP("ClockMenu", "最後面")},
    {&Items::N3, nullptr, nullptr},
    {&Items::mnuGoTo, "mnuGoTo", QT_TRANSLATE_NOOP("ClockMenu", "移動許可"), &Handlers::move},
    {&Items::N2, nullptr, nullptr},
    {&Items::mnuExit, "mnuExit", QT_TRANSLATE_NOOP("ClockMenu", "終了"), &Handlers::exit},
};

// The stacking place each place item stands for.
constexpr std::pair<QAction* Items::*, int> kPlaces[] = {
    {&Items::mnuMove_Top, kPlaceTop},
    {&Items::mnuMove_Normal, kPlaceNormal},
    {&Items::mnuMove_Bottom, kPlaceBottom},
};

// One line per showing, read by the desktop tests: the captions in order,
// "-" for a separator, "*" after a checked item, "!" after a disabled one.
void TraceMenu(const QMenu& menu) {
    // An item both checked and disabled carries both marks, the star first: "About*!".
    QStringList items;
    for (const QAction* item : menu.actions()) {
        QString text = item->isSeparator() ? QStringLiteral("-") : item->text();
        if (item->isChecked()) text += u'*';
        if (!item->isEnabled()) text += u'!';
        items << text;
    }
    std::fprintf(stderr, "menu: %s\n", qUtf8Printable(items.join(u'|')));
}

// The owner is the connection's context, so the handler is no longer called once that window is
// destroyed.
void RunWhenChosen(QObject& context, QAction* item, std::function<void()> handler) {
    QObject::connect(item, &QAction::triggered, &context, [handler = std::move(handler)] { RunHandler(handler); });
}

}  // namespace

ClockMenu::ClockMenu(QWidget& owner, Handlers handlers) {
    QMenu* menu = items_.PopupMenu = new QMenu(&owner);
    for (const ItemRow& row : kItems) {
        QAction* item = row.name ? menu->addAction(QCoreApplication::translate("ClockMenu", row.caption))
                                 : menu->addSeparator();
        if (row.name) item->setObjectName(QString::fromLatin1(row.name));
        items_.*row.item = item;
        if (row.handler) RunWhenChosen(owner, item, handlers.*row.handler);
    }

    auto* places = new QActionGroup(&owner);
    // At most one place is checked, and none may be: choosing the checked place again unchecks it
    // and still triggers its handler. The next ShowChoices puts the check back.
    places->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [member, place] : kPlaces) {
        QAction* item = items_.*member;
        item->setCheckable(true);
        places->addAction(item);
        RunWhenChosen(owner, item, [handler = handlers.place, item] { handler(item); });
    }
    items_.mnuGoTo->setCheckable(true);
    items_.mnuGoTo->setChecked(true);

    QObject::connect(menu, &QMenu::aboutToShow, &owner, [handler = handlers.popup] { RunHandler(handler); });
    // After the handler: the menu as it shows.
    if (qEnvironmentVariableIsSet("VELMORIN_TRACE_MENU"))
        QObject::connect(menu, &QMenu::aboutToShow, &owner, [menu] { TraceMenu(*menu); });
}

void ClockMenu::ShowChoices(int place, bool canMove) {
    if (place != kPlaceTop && place != kPlaceBottom) place = kPlaceNormal;
    // setChecked emits toggled but not triggered, so bringing the checks up to date runs no
    // handler.
    for (const auto& [member, value] : kPlaces) (items_.*member)->setChecked(value == place);
    items_.mnuAbout->setEnabled(place != kPlaceTop);
    items_.mnuConf->setEnabled(place != kPlaceTop);
    items_.mnuGoTo->setChecked(canMove);
}

// Compares pointers, not names or captions: null, a separator or another menu's item gives none.
std::optional<int> ClockMenu::PlaceOf(const QAction* item) const {
    for (const auto& [member, place] : kPlaces)
        if (items_.*member == item) return place;
    return std::nullopt;
}
