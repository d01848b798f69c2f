// DesktopPresence on a plain window, without a clock, on two offscreen
// monitors side by side: "standard" at scale 1 and a smaller "scaled" one at
// 1.5 to its right (VELMORIN_TEST_MONITORS). Offscreen there is no window
// manager: the window stands where it is moved, and the X server's position
// is Qt's own.
#include "ClockSettings.h"
#include "DesktopPresence.h"
#include "device_pixels.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The expected positions below are worked out from these two rectangles, so SetUp first checks
// that the screens really have them.
const QRect kStandard(0, 0, 1280, 1024);
// Starts at x 1280, where the standard monitor ends, and covers x up to 2479. It ends at y 900,
// 124 above the standard monitor's lower edge, which leaves a corner below it that is on neither
// monitor.
const QRect kScaled(1280, 0, 1200, 900);
constexpr qreal kScaledScale = 1.5;
// An odd size: at 1.5 its device size is odd, and its base size is not 0.
const QSize kFace(203, 203);
// Where the settings file puts the window.
const QPoint kFromFile(100, 100);
// Waits for what happens once the event loop runs; never reached when it works.
constexpr int kPatienceMsec = 10000;

// Looked up by name, so no test depends on the order in which Qt lists the screens. Null when no
// screen has the name; SetUp fails on that before it uses the pointer.
QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name)) return screen;
    return nullptr;
}

// A frameless window read from the file at kFromFile, with the presence
// installed as the clock installs it; its saves are recorded as the clock
// makes them.
class PresenceTest : public ::testing::Test {
public:
    // A fatal failure here keeps the test body from running, so no test goes on with other
    // monitors or without a window.
    void SetUp() override {
        ASSERT_NE(ScreenNamed("standard"), nullptr) << "the two monitors were not set up";
        ASSERT_EQ(ScreenNamed("standard")->geometry(), kStandard);
        ASSERT_EQ(ScreenNamed("scaled")->geometry(), kScaled);
        window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        presence = new DesktopPresence(window.get(), [this] { Save(); });
        presence->SetFaceSize(kFace);
        // Tells the presence that the file already holds this place. A window later shown there
        // then has nothing to save.
        presence->PositionSaved(kFromFile);
        window->move(kFromFile);
    }

    void Show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The callback the presence runs when a save is due. The pending save is cancelled first, so
    // that one rest gives one save; then the current place is noted, recorded and reported back as
    // saved, against which later moves are compared.
    void Save() {
        presence->CancelPendingSave();
        presence->NoteWhereItStands();
        saves.push_back(presence->PositionToSave());
        presence->PositionSaved(saves.back());
    }

    std::unique_ptr<QWidget> window;
    DesktopPresence* presence = nullptr;  // owned by the window
    // One entry for each save in order, so the tests can check both how often a save ran and what
    // it held.
    std::vector<QPoint> saves;
};

// ---- Where it stands and when that is saved ----------------------------------

struct PositionCase {
    const char* name;
    // A plain function pointer: the lambdas in the table capture nothing and reach the window and
    // the presence through the fixture they are given, whose members are public for this.
    void (*steps)(PresenceTest& test);
    QPoint toSave;
    bool savePending;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name, where it would
// otherwise dump the struct's bytes.
void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class PositionTest : public PresenceTest, public ::testing::WithParamInterface<PositionCase> {};

// The checks follow the steps without going back to the event loop, so a save that a move has
// scheduled is still pending and the list is still empty.
TEST_P(PositionTest, SavesWhereTheWindowLastStoodOnTheScreen) {
    const PositionCase& c = GetParam();
    c.steps(*this);
    EXPECT_EQ(presence->PositionToSave(), c.toSave);
    EXPECT_EQ(presence->SavePending(), c.savePending);
    EXPECT_TRUE(saves.empty()) << "a save ran before the window came to rest";
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PositionTest,
    ::testing::Values(
        PositionCase{"NeverShownStaysWhereTheFilePutIt", [](PresenceTest&) {}, kFromFile, false},
        PositionCase{"MovedBeforeItShowsIsNotSaved", [](PresenceTest& t) { t.window->move(300, 200); },
                     {300, 200}, false},
        PositionCase{"ShownWhereTheFilePutItIsNotSaved", [](PresenceTest& t) { t.Show(); }, kFromFile, false},
        PositionCase{"MovedOnTheScreenIsSaved",
                     [](PresenceTest& t) {
                         t.Show();
                         t.window->move(300, 200);
                     },
                     {300, 200}, true},
        PositionCase{"MovedWhileHiddenKeepsWhereItLastStoodOnTheScreen",
                     [](PresenceTest& t) {
                         t.Show();
                         t.window->move(300, 200);
                         t.window->hide();
                         // Moved while hidden, so this place must not replace (300, 200). The save
                         // scheduled by the move made on the screen stays pending.
                         t.window->move(0, 0);
                     },
                     {300, 200}, true},
        PositionCase{"AMoveReportedAtTheSavedPlaceIsNotSaved",
                     [](PresenceTest& t) {
                         t.Show();
                         // Old and new position are the same, the saved one. The event is sent,
                         // not posted, so it is handled before this local object goes out of
                         // scope.
                         QMoveEvent again(t.window->pos(), t.window->pos());
                         QCoreApplication::sendEvent(t.window.get(), &again);
                     },
                     kFromFile, false},
        PositionCase{"AfterStopSavingMovesAreNotedButNotSaved",
                     [](PresenceTest& t) {
                         t.Show();
                         t.presence->StopSaving();
                         t.window->move(300, 200);
                     },
                     {300, 200}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresenceTest, ADragIsSavedOnceWithItsLastPositionWhenTheWindowRests) {
    Show();
    // Goes from (110, 105) to (150, 125) without running the event loop, so the five moves must
    // end in one save, of the last position.
    for (int step = 1; step <= 5; ++step) window->move(100 + 10 * step, 100 + 5 * step);
    EXPECT_TRUE(presence->SavePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saves.empty(); }, kPatienceMsec)) << "no save after the moves";
    EXPECT_EQ(saves, std::vector<QPoint>{QPoint(150, 125)});
    EXPECT_FALSE(presence->SavePending()) << "a second save is still to come";

    // The next move comes to rest on its own.
    window->move(400, 300);
    // Waits for exactly two saves: the first save must not have stopped later moves from being
    // saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.size() == 2; }, kPatienceMsec)) << "no save after a later move";
    EXPECT_EQ(saves.back(), QPoint(400, 300));
}

// ---- Kept on a monitor -----------------------------------------------------------

struct MonitorCase {
    const char* name;
    QPoint stored;
    QPoint placed;
};
void PrintTo(const MonitorCase& c, std::ostream* out) { *out << c.name; }

class MonitorTest : public PresenceTest, public ::testing::WithParamInterface<MonitorCase> {};

// The window is never shown here, so it has no place on the screen to remember and is judged by
// the position it was moved to.
TEST_P(MonitorTest, AWindowStoredOffTheMonitorsComesToTheNearest) {
    const MonitorCase& c = GetParam();
    window->move(c.stored);
    presence->KeepOnAMonitor();
    EXPECT_EQ(window->pos(), c.placed);
}

// The face is 203 wide, so a quarter is just under 51 pixels. At x -150, 53 pixels still show and
// the window stays; at -170 only 33 do, and it comes back to x 0. The point (1300, 950) is 20
// right of the standard monitor but 50 below the scaled one, so the standard monitor is nearer and
// the window goes to its lower right corner, (1077, 821).
INSTANTIATE_TEST_SUITE_P(
    Stored, MonitorTest,
    ::testing::Values(MonitorCase{"OnTheStandardMonitorStays", {100, 100}, {100, 100}},
                      MonitorCase{"OnTheScaledMonitorStays", {1400, 500}, {1400, 500}},
                      // A quarter of its width is enough to find it again.
                      MonitorCase{"PartlyOffTheLeftEdgeStays", {-150, 100}, {-150, 100}},
                      MonitorCase{"MostlyOffTheLeftEdgeComesBack", {-170, 100}, {0, 100}},
                      MonitorCase{"FarToTheRightComesToTheRightEdgeOfTheScaledMonitor",
                                  {10000, 100}, {1280 + 1200 - 203, 100}},
                      MonitorCase{"FarAboveTheLeftComesToTheCorner", {-5000, -5000}, {0, 0}},
                      MonitorCase{"BelowTheSmallerMonitorComesToTheTallerOne",
                                  {1300, 950}, {1280 - 203, 1024 - 203}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last place on the screen, (300, 200), is on a monitor, so the window is left alone, even
// though its present position is far off both.
TEST_F(PresenceTest, AHiddenWindowIsJudgedWhereItLastStoodOnTheScreen) {
    Show();
    window->move(300, 200);
    window->hide();
    window->move(-5000, -5000);
    presence->KeepOnAMonitor();
    EXPECT_EQ(window->pos(), QPoint(-5000, -5000));
}

TEST_F(PresenceTest, ArrivingBringsAWindowStoredOffTheMonitorsOntoOne) {
    window->move(10000, 100);
    window->winId();  // as when the window is shown: its native window exists, unmapped
    presence->Arrive();
    EXPECT_EQ(window->pos(), QPoint(1280 + 1200 - 203, 100));
}

TEST_F(PresenceTest, AChangedMonitorBringsAShownWindowBackOntoOne) {
    Show();
    presence->Arrive();
    window->move(-5000, -5000);
    QScreen* standard = ScreenNamed("standard");
    // The signal carries the geometry the screen already has: the notice alone must make the
    // presence look at the window again. This window is shown, so unlike a hidden one it is judged
    // at (-5000, -5000) and comes to the nearest corner.
    emit standard->geometryChanged(standard->geometry());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->pos() == QPoint(0, 0); }, kPatienceMsec))
        << "the window stayed at (" << window->x() << ", " << window->y() << ")";
}

// ---- Size and scale ----------------------------------------------------------------

TEST_F(PresenceTest, OnAMonitorOfAnotherScaleTheSizeStaysAndTheBaseSizeFollows) {
    // If both scales gave the same base size, the later checks would pass even when nothing
    // followed the move to the other monitor.
    ASSERT_NE(BaseSizeKeeping(kFace, kScaledScale), BaseSizeKeeping(kFace, 1)) << "the case shows nothing";
    // Again once the native window exists, as the clock sets the picture's size.
    window->winId();
    presence->SetFaceSize(kFace);
    Show();
    presence->Arrive();
    EXPECT_EQ(window->size(), kFace);
    EXPECT_EQ(window->baseSize(), BaseSizeKeeping(kFace, 1));
    // The native window keeps a base size of its own, so the widget's value alone would not show
    // that the change got through.
    EXPECT_EQ(window->windowHandle()->baseSize(), window->baseSize());

    // x 1400 lies within the scaled monitor's 1280 to 2479, so this move changes the window's
    // screen and with it the scale from 1 to 1.5.
    window->move(1400, 100);
    ASSERT_EQ(window->screen(), ScreenNamed("scaled"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->baseSize() == BaseSizeKeeping(kFace, kScaledScale); },
                                kPatienceMsec))
        << "base size " << window->baseSize().width() << " x " << window->baseSize().height();
    EXPECT_EQ(window->windowHandle()->baseSize(), window->baseSize());
    EXPECT_EQ(window->size(), kFace);
}

// ---- Stacking ----------------------------------------------------------------------

struct StackingCase {
    const char* name;
    bool shown;  // otherwise set before the native window exists
    int from, to;
    bool above, below;
};
void PrintTo(const StackingCase& c, std::ostream* out) { *out << c.name; }

class StackingTest : public PresenceTest, public ::testing::WithParamInterface<StackingCase> {};

TEST_P(StackingTest, PlaceSetsTheStackingFlagsOnTheLiveWindow) {
    const StackingCase& c = GetParam();
    if (c.shown) Show();
    // Asking for winId() creates the native window, so it is read only when the window is already
    // shown. Otherwise the cases meant to run before the native window exists would no longer do
    // so.
    const WId native = c.shown ? window->winId() : 0;
    presence->SetPlace(c.from);
    presence->SetPlace(c.to);
    // Shown only after both places are set, so the native window has to be created with the last
    // one's flags.
    if (!c.shown) Show();
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(bool(flags & Qt::WindowStaysOnTopHint), c.above);
    EXPECT_EQ(bool(flags & Qt::WindowStaysOnBottomHint), c.below);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowHandle()->flags(), flags) << "the native window has other flags";
    // QWidget::setWindowFlags hides a visible window, so a change of place made that way would
    // fail here.
    EXPECT_TRUE(window->isVisible()) << "the window was hidden to change its place";
    if (c.shown) {
        EXPECT_EQ(window->winId(), native) << "the native window was re-created";
    }
}

// Most cases start from a place with a different flag, so they also check that the old flag is
// cleared. The unknown place 7 starts from the top for this reason: ignoring it would leave the
// window on top.
INSTANTIATE_TEST_SUITE_P(
    Places, StackingTest,
    ::testing::Values(StackingCase{"TopFromNormal", true, kPlaceNormal, kPlaceTop, true, false},
                      StackingCase{"BottomFromTop", true, kPlaceTop, kPlaceBottom, false, true},
                      StackingCase{"NormalFromBottom", true, kPlaceBottom, kPlaceNormal, false, false},
                      StackingCase{"UnknownPlaceActsAsNormal", true, kPlaceTop, 7, false, false},
                      StackingCase{"SamePlaceAgain", true, kPlaceBottom, kPlaceBottom, false, true},
                      StackingCase{"TopBeforeTheNativeWindowExists", false, kPlaceNormal, kPlaceTop, true, false},
                      StackingCase{"BottomBeforeTheNativeWindowExists", false, kPlaceTop, kPlaceBottom, false,
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
    // Test discovery runs this too, with no environment of ctest's.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELMORIN_TEST_MONITORS);
    // Qt reads the platform from the environment while this object is built, so the variable is
    // set before it. It lives until main returns, as widgets need an application throughout the
    // tests.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
