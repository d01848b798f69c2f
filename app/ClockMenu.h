// The clock's context menu: the layout's items in their order with their
// captions, the three stacking places one radio group, dragging a check
// item, and what each choice runs. It knows nothing of the window it is for.
#pragma once

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

class ClockMenu {
public:
    // What the menu runs, each inside the exception box.
    struct Handlers {
        std::function<void()> popup;  // about to show: the checks and greyed items are set
        std::function<void()> about;
        std::function<void()> settings;
        std::function<void(QAction* place)> place;  // one of the three places was chosen
        std::function<void()> move;                 // dragging allowed or not
        std::function<void()> exit;
    };

    // The menu and its items by the layout's names, owned by the owner.
    struct Items {
        QMenu* PopupMenu = nullptr;
        QAction* mnuAbout = nullptr;
        QAction* mnuConf = nullptr;
        QAction* N1 = nullptr;
        QAction* mnuMove_Top = nullptr;
        QAction* mnuMove_Normal = nullptr;
        QAction* mnuMove_Bottom = nullptr;
        QAction* N3 = nullptr;
        QAction* mnuGoTo = nullptr;
        QAction* N2 = nullptr;
        QAction* mnuExit = nullptr;
    };

    // The menu of `owner`. With VELMORIN_TRACE_MENU set, each showing prints
    // it on stderr as it shows (for the desktop tests).
    ClockMenu(QWidget& owner, Handlers handlers);

    const Items& Menu() const { return items_; }
    // Checks the place (an unknown one shows Normal) and dragging as they
    // are; on top of the others the clock offers neither dialog.
    void ShowChoices(int place, bool canMove);
    // The stacking place a place item stands for; none for any other item.
    std::optional<int> PlaceOf(const QAction* item) const;

private:
    Items items_;
};
