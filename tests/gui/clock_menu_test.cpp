// The context menu, the stacking place and dragging, in-process.
#include "clock_test_support.h"

#include "ClockMenu.h"
#include "inifile.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace clocktest {
namespace {

// Counts the paints that reach the window.
class PaintCounter : public QObject {
public:
    // The filter sees each event before the window does. The tests make the counter a local after
    // Start(), so it goes first and QObject's destructor takes the filter off again.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false passes the event on, so counting a paint never keeps the window from
    // painting.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Press at (50, 50) on the window, one move by `offset`, release; offscreen
// there is no window manager, so the clock follows the pointer itself.
void DragBy(QWidget& window, QPoint offset, Qt::MouseButton button) {
    // All three events go through sendEvent, which delivers at once: when DragBy returns, the
    // window has handled the whole drag and no event loop has run.
    const QPoint local(50, 50);
    const QPoint global = window.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    const QPoint to = global + offset;
    // A move event names no button as its cause; the held one stands in the buttons state. The
    // local point is worked out while the window is still at its old place: an offset of (30, 20)
    // gives (80, 70).
    QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(to), to, Qt::NoButton, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    // The local point is mapped anew, because the window may have moved: if it followed the
    // pointer it is (50, 50) again, otherwise still the press point plus the offset. The buttons
    // state is empty since the button is already up.
    QMouseEvent release(QEvent::MouseButtonRelease, window.mapFromGlobal(to), to, button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

// Separators become "-", so comparing one list checks the captions, their order and where the
// separators lie.
QStringList Captions(const QMenu& menu) {
    QStringList items;
    for (const QAction* a : menu.actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return items;
}

TEST_F(ClockTest, MenuHasItsItemsInOrder) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP")));
    EXPECT_EQ(Captions(*f.PopupMenu), (QStringList{"About", "設定", "-", "最前面", "通常", "最後面", "-",
                                                  "移動許可", "-", "終了"}));
    // The indexes count separators too. The separators' names do not follow their order: N3 at
    // index 6 comes before N2 at index 8.
    const QList<QAction*> actions = f.PopupMenu->actions();
    EXPECT_EQ(actions[0], f.mnuAbout);
    EXPECT_EQ(actions[2], f.N1);
    EXPECT_EQ(actions[6], f.N3);
    EXPECT_EQ(actions[8], f.N2);
    EXPECT_EQ(actions[9], f.mnuExit);
    EXPECT_TRUE(f.mnuGoTo->isCheckable());
    for (QAction* place : {f.mnuMove_Top, f.mnuMove_Normal, f.mnuMove_Bottom}) {
        // Without this assertion three items with no group at all would pass, as their null groups
        // compare equal.
        ASSERT_NE(place->actionGroup(), nullptr);
        EXPECT_EQ(place->actionGroup(), f.mnuMove_Top->actionGroup()) << "the places are one radio group";
    }
}

// The menu alone, over a plain window: each item runs its own handler, and
// only the three places stand for a place.
struct MenuItemCase {
    const char* name;
    // A pointer to member lets the table name an item before any menu exists; the test applies it
    // to the items of its own menu.
    QAction* ClockMenu::Items::*item;
    const char* runs;
    // Empty for an item that stands for no place, which differs from a place whose value is 0.
    std::optional<int> place;
};

class MenuItemTest : public ::testing::TestWithParam<MenuItemCase> {};

TEST_P(MenuItemTest, RunsItsOwnHandlerAndStandsForItsPlace) {
    const MenuItemCase& c = GetParam();
    QWidget window;
    // Each handler appends its name and a space, so the final comparison also catches a second
    // handler or one run twice: "about about " is not "about ".
    std::string ran;
    QAction* placeChosen = nullptr;
    // The handlers write to ran and placeChosen by reference, so both are declared before the menu
    // and outlive it.
    ClockMenu menu(window, {.popup = [&] { ran += "popup "; },
                            .about = [&] { ran += "about "; },
                            .settings = [&] { ran += "settings "; },
                            .place =
                                [&](QAction* item) {
                                    ran += "place ";
                                    placeChosen = item;
                                },
                            .move = [&] { ran += "move "; },
                            .exit = [&] { ran += "exit "; }});
    QAction* item = menu.Menu().*c.item;
    item->trigger();
    EXPECT_EQ(ran, std::string(c.runs) + " ");
    if (c.place) {
        EXPECT_EQ(placeChosen, item) << "the place handler is told which place was chosen";
    }
    // Compares optionals: for About, Settings, MovePermission and Exit the answer must be empty,
    // not merely some unused number.
    EXPECT_EQ(menu.PlaceOf(item), c.place);
}

INSTANTIATE_TEST_SUITE_P(
    Items, MenuItemTest,
    ::testing::Values(MenuItemCase{"About", &ClockMenu::Items::mnuAbout, "about", std::nullopt},
                      MenuItemCase{"Settings", &ClockMenu::Items::mnuConf, "settings", std::nullopt},
                      MenuItemCase{"OnTop", &ClockMenu::Items::mnuMove_Top, "place", kPlaceTop},
                      MenuItemCase{"Normal", &ClockMenu::Items::mnuMove_Normal, "place", kPlaceNormal},
                      MenuItemCase{"AtTheBottom", &ClockMenu::Items::mnuMove_Bottom, "place", kPlaceBottom},
                      MenuItemCase{"MovePermission", &ClockMenu::Items::mnuGoTo, "move", std::nullopt},
                      MenuItemCase{"Exit", &ClockMenu::Items::mnuExit, "exit", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PopupCase {
    const char* name;
    int place;
    bool canMove;
    // The one place item that must carry the mark; the other two must not.
    QAction* TForm1::*checked;
    bool dialogsEnabled;
};

// ClockTest is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in the Test base a second time.
class PopupTest : public ClockTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupTest, ShowsThePlaceThePermissionAndWhatMayBeOpened) {
    const PopupCase& c = GetParam();
    Boxes boxes;
    // The first row, for example, starts the clock with PLACE=0 and MOVE=1.
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=" + std::to_string(c.place) + "\nMOVE=" +
                                                     (c.canMove ? "1" : "0") + "\n"));
    f.PopupMenuPopup();
    // Comparing each item with the expected one proves that exactly one of the three is checked.
    for (QAction* place : {f.mnuMove_Top, f.mnuMove_Normal, f.mnuMove_Bottom})
        EXPECT_EQ(place->isChecked(), place == f.*c.checked) << place->text().toStdString();
    EXPECT_EQ(f.mnuGoTo->isChecked(), c.canMove);
    EXPECT_EQ(f.mnuAbout->isEnabled(), c.dialogsEnabled);
    EXPECT_EQ(f.mnuConf->isEnabled(), c.dialogsEnabled);
    EXPECT_TRUE(f.mnuExit->isEnabled());
    // Matters most for the row with place 7: Normal is shown as checked, yet Place must stay 7.
    EXPECT_EQ(f.Place, c.place) << "showing the menu must not change the place";
}

INSTANTIATE_TEST_SUITE_P(
    Places, PopupTest,
    ::testing::Values(PopupCase{"NormalWithDragging", 0, true, &TForm1::mnuMove_Normal, true},
                      PopupCase{"OnTopWithDraggingGreysOutTheDialogs", 1, true, &TForm1::mnuMove_Top, false},
                      PopupCase{"OnTopWithoutDraggingGreysOutTheDialogs", 1, false, &TForm1::mnuMove_Top, false},
                      PopupCase{"AtTheBottomWithoutDragging", 2, false, &TForm1::mnuMove_Bottom, true},
                      PopupCase{"AtTheBottomWithDragging", 2, true, &TForm1::mnuMove_Bottom, true},
                      PopupCase{"UnknownPlaceShowsNormal", 7, false, &TForm1::mnuMove_Normal, true}),
    [](const auto& info) { return std::string(info.param.name); });

// After leaving "always on top" the dialogs can be opened again.
TEST_F(ClockTest, DialogItemsComeBackAfterLeavingTheTop) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=1\n"));
    // With place 1 this showing greys out About and Settings, so the enabled items at the end must
    // come from the later showing.
    f.PopupMenuPopup();
    f.mnuMove_Click(f.mnuMove_Normal);
    f.PopupMenuPopup();
    EXPECT_TRUE(f.mnuAbout->isEnabled());
    EXPECT_TRUE(f.mnuConf->isEnabled());
}

// What one choice must lead to. The two hints are never both expected; neither of them means the
// normal place.
struct PlaceChoice {
    QAction* TForm1::*item;
    int place;
    bool onTop;
    bool onBottom;
};

TEST_F(ClockTest, ChoosingAPlaceSetsTheWindowHintsAndRepaints) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=7\n"));
    EXPECT_FALSE(f.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint))
        << "an unknown place acts as normal";
    // Taken before the first choice. Changing window flags through QWidget::setWindowFlags hides
    // the window and may re-create the native one, so the id and the visibility are checked after
    // every choice.
    const WId native = f.winId();
    PaintCounter counter(&f);
    // From the unknown place 7 the steps run 1, 2, 0, 2, 1, so the window goes straight from top
    // to bottom and back as well as through normal. Each step changes the place.
    const PlaceChoice choices[] = {
        {&TForm1::mnuMove_Top, 1, true, false},    {&TForm1::mnuMove_Bottom, 2, false, true},
        {&TForm1::mnuMove_Normal, 0, false, false}, {&TForm1::mnuMove_Bottom, 2, false, true},
        {&TForm1::mnuMove_Top, 1, true, false},
    };
    for (const PlaceChoice& c : choices) {
        SCOPED_TRACE((f.*c.item)->text().toStdString());
        // No event loop runs between this and the check, so only a paint delivered during
        // trigger() itself counts.
        const int paintsBefore = counter.paints;
        (f.*c.item)->trigger();
        EXPECT_EQ(f.Place, c.place);
        EXPECT_EQ(bool(f.windowFlags() & Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_EQ(bool(f.windowFlags() & Qt::WindowStaysOnBottomHint), c.onBottom);
        EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(f.isVisible()) << "the clock was hidden to change its place";
        EXPECT_EQ(f.winId(), native) << "the native window was re-created";
        EXPECT_GT(counter.paints, paintsBefore) << "no repaint after the choice";
    }
}

TEST_F(ClockTest, MovePermissionToggles) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "MOVE=1\n"));
    PaintCounter counter(&f);
    f.mnuGoTo->trigger();
    EXPECT_FALSE(f.CanMove);
    f.mnuGoTo->trigger();
    EXPECT_TRUE(f.CanMove);
    // At least one paint for each of the two toggles, again without an event loop in between.
    EXPECT_GE(counter.paints, 2);
}

TEST_F(ClockTest, ExitClosesAndWritesTheChoices) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=0\nMOVE=1\nFORM_LEFT=5\nFORM_TOP=6\n"));
    // Each choice differs from the INI text the clock started with, so a value left unwritten
    // would show: PLACE goes from 0 to 2, MOVE from 1 to 0, the position from (5, 6) to (70, 80).
    f.mnuMove_Bottom->trigger();
    f.mnuGoTo->trigger();
    f.move(70, 80);
    f.mnuExit->trigger();
    EXPECT_FALSE(f.isVisible());
    // The window is gone before the file is read, so what is checked is the state left after the
    // last save.
    Destroy();
    platform::TIniFile ini(IniPath());
    // The default -1 tells a missing key from a stored 0, which is a valid value for both PLACE
    // and MOVE.
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "PLACE", -1), 2);
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "MOVE", -1), 0);
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "FORM_LEFT", -1), 70);
    EXPECT_EQ(ini.ReadInteger("VELMORIN", "FORM_TOP", -1), 80);
}

// ---- Saved as they change ------------------------------------------------------
// The file holds what the user last chose while the clock runs: a process that
// ends without destroying its window (a broken X connection, SIGKILL) loses nothing.

struct MenuChoiceCase {
    const char* name;
    QAction* TForm1::*item;
    const char* key;
    int stored;
};
// gtest finds this by the argument's namespace and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const MenuChoiceCase& c, std::ostream* out) { *out << c.name; }

class MenuChoiceSaved : public ClockTest, public ::testing::WithParamInterface<MenuChoiceCase> {};

TEST_P(MenuChoiceSaved, ReachesTheFileBeforeTheClockEnds) {
    const MenuChoiceCase& c = GetParam();
    Boxes boxes;
    // Starting from place 7 makes even the choice of Normal a change: from PLACE=0 the stored 0
    // would prove nothing. MOVE=1 likewise lets one trigger end at 0.
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=7\nMOVE=1\n"));
    (f.*c.item)->trigger();
    EXPECT_EQ(StoredInteger(c.key), c.stored) << "velmorin.INI while the clock runs:\n" << ReadIni();
    EXPECT_TRUE(boxes.exceptions.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Choices, MenuChoiceSaved,
                         ::testing::Values(MenuChoiceCase{"OnTop", &TForm1::mnuMove_Top, "PLACE", 1},
                                           MenuChoiceCase{"Normal", &TForm1::mnuMove_Normal, "PLACE", 0},
                                           MenuChoiceCase{"AtBottom", &TForm1::mnuMove_Bottom, "PLACE", 2},
                                           MenuChoiceCase{"MoveForbidden", &TForm1::mnuGoTo, "MOVE", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, EndOfADragReachesTheFile) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "FORM_LEFT=100\nFORM_TOP=100\nMOVE=1\n"));
    // From (100, 100) the drag ends at (130, 120). No events are processed before the file is
    // read, so the save must have happened by the time the release was handled.
    DragBy(f, QPoint(30, 20), Qt::LeftButton);
    EXPECT_EQ(StoredInteger("FORM_LEFT"), 130) << "right after the drag:\n" << ReadIni();
    EXPECT_EQ(StoredInteger("FORM_TOP"), 120);
}

TEST_F(ClockTest, AMoveByTheWindowManagerReachesTheFileOnceTheClockRests) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "FORM_LEFT=100\nFORM_TOP=100\n"));
    // Plain moves without mouse events, as a window manager would cause them: (110, 105), (120,
    // 110) and so on up to (150, 125).
    for (int step = 1; step <= 5; ++step) f.move(100 + 10 * step, 100 + 5 * step);
    // Runs the event loop until the last position is stored, for ten seconds at most. FORM_TOP is
    // then read without further waiting, so it must reach the file together with FORM_LEFT.
    EXPECT_TRUE(QTest::qWaitFor([this] { return StoredInteger("FORM_LEFT") == 150; }, 10000))
        << "velmorin.INI after the moves:\n" << ReadIni();
    EXPECT_EQ(StoredInteger("FORM_TOP"), 125);
}

TEST_F(ClockTest, ASaveThatFindsNothingChangedLeavesTheFileAlone) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=0\n"));
    f.mnuMove_Bottom->trigger();  // the whole file, written once
    const std::string path = IniPath();
    // Access and modification time, both set far back: times are compared in whole seconds, and a
    // rewrite within the second of the first save would otherwise go unnoticed.
    const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
    // The inode gives away a file replaced by a new one, the time a file written in place.
    const auto inodeAndTime = [&] {
        struct stat st {};
        stat(path.c_str(), &st);
        return std::pair(st.st_ino, st.st_mtim.tv_sec);
    };
    const auto before = inodeAndTime();
    // Chooses the place that is already set, twice; the handler runs, but the settings stay as
    // they were saved.
    f.mnuMove_Bottom->trigger();
    f.mnuMove_Bottom->trigger();
    EXPECT_EQ(inodeAndTime(), before) << "the file was written again with nothing changed";
}

TEST_F(ClockTest, AFileThatCannotBeWrittenKeepsTheClockGoingAndIsReportedAtExit) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "PLACE=0\n"));
    const std::string before = ReadIni();
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_read);
    f.mnuMove_Bottom->trigger();
    f.mnuGoTo->trigger();
    EXPECT_TRUE(boxes.exceptions.isEmpty()) << "a save while the clock runs opened a box";
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ReadIni(), before);
    // Destroyed here, while boxes still stands in for the exception box and can record what the
    // last save reports.
    Destroy();
    EXPECT_EQ(boxes.exceptions.size(), 1) << "the save at exit said nothing of the file";
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Offscreen there is no window manager to move the window, so the clock
// follows the pointer itself.
struct DragCase {
    const char* name;
    bool canMove;
    Qt::MouseButton button;
    bool moves;
};

// Each case drags by (30, 20) from the same start; only the button and the permission vary.
class DragTest : public ClockTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, OnlyTheLeftButtonWithPermissionDrags) {
    const DragCase& c = GetParam();
    Boxes boxes;
    // The explicit std::string starts the concatenation, since a literal and a char pointer cannot
    // be added.
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), std::string("FORM_LEFT=100\nFORM_TOP=100\nMOVE=") +
                                                     (c.canMove ? "1" : "0") + "\n"));
    // The start is read from the window and not taken as (100, 100), so the check is about the
    // drag alone.
    const QPoint start = f.pos();
    DragBy(f, QPoint(30, 20), c.button);
    EXPECT_EQ(f.pos(), c.moves ? start + QPoint(30, 20) : start);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragTest,
                         ::testing::Values(DragCase{"LeftWithPermission", true, Qt::LeftButton, true},
                                           DragCase{"LeftWithoutPermission", false, Qt::LeftButton, false},
                                           DragCase{"RightWithPermission", true, Qt::RightButton, false},
                                           DragCase{"MiddleWithPermission", true, Qt::MiddleButton, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockTest, RightClickOpensTheMenuAtThePointerEvenWithoutMovePermission) {
    Boxes boxes;
    TForm1& f = Start(IniFor(Dial("DEFAULT.BMP"), "MOVE=0\n"));
    const QPoint global = f.mapToGlobal(QPoint(60, 70));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(60, 70), global);
    // The checks below run only once this returns, so the menu has to open without waiting for a
    // choice.
    QCoreApplication::sendEvent(&f, &event);
    EXPECT_TRUE(f.PopupMenu->isVisible());
    EXPECT_EQ(f.PopupMenu->pos(), global);
    // Closes the popup so that it does not stay open past the test.
    f.PopupMenu->hide();
}

}  // namespace
}  // namespace clocktest
