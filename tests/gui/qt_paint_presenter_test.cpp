// Qt's paint as the clock's presenter, on a plain window without a clock:
// what it repaints, what it tells the frame, and the backing store's pixels
// that ticks went past, repainted before an expose shows them.
#include "ClockSettings.h"
#include "FaceFrame.h"
#include "QtPaintPresenter.h"

#include <QApplication>
#include <QExposeEvent>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kSide = 120;
// Waits for what happens once the event loop runs; never reached when it works.
constexpr int kPatienceMsec = 10000;

// A window that paints through its presenter, as the clock's does, and
// keeps what Qt asked it to paint.
class PaintedWindow : public QWidget {
public:
    PaintedWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kSide, kSide);
    }
    // As the clock's window is made again for another visual.
    void NewNativeWindow() {
        destroy();
        create();
    }
    QtPaintPresenter* presenter = nullptr;
    QRegion asked;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        asked |= event->region();
        ++paints;
        presenter->Paint();
    }
};

class QtPaintPresenterTest : public ::testing::Test {
public:
    void SetUp() override {
        presenter = std::make_unique<QtPaintPresenter>(window, face, [this] {
            ++composedNow;
            ComposeSecond(second);
        });
        window.presenter = presenter.get();
        ComposeSecond(0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }

    void ComposeSecond(int at) {
        second = at;
        face.Compose(ComputeFaceLayout(settings, kSide, kSide, FaceTime{10, 8, at}), kSide, kSide, nullptr);
    }
    // Composes this second and shows it as a tick does; the paints it took.
    int Tick(int at) {
        ComposeSecond(at);
        const int before = window.paints;
        window.asked = QRegion();
        presenter->Show();
        return window.paints - before;
    }
    void Expose() {
        QExposeEvent expose(QRegion(window.rect()));
        QCoreApplication::sendEvent(window.windowHandle(), &expose);
        QCoreApplication::processEvents();
    }

    const ClockSettings settings = ClockSettings::Defaults();
    FaceFrame face;
    PaintedWindow window;
    std::unique_ptr<QtPaintPresenter> presenter;
    int second = 0;
    int composedNow = 0;
};

TEST_F(QtPaintPresenterTest, ATickRepaintsWhatChangedAndAnUnchangedOneNothing) {
    Tick(1);
    ASSERT_EQ(Tick(2), 1) << "the tick's repaint did not reach the window";
    const QRect changed = presenter->LastSent();
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(window.asked.contains(changed)) << "less than the changed rectangle was repainted";
    EXPECT_NE(window.asked.boundingRect(), window.rect()) << "the whole window was repainted for a second hand";
    EXPECT_EQ(Tick(2), 0) << "an unchanged frame was repainted";
    EXPECT_TRUE(presenter->LastSent().isEmpty());
}

// A paint the presenter asks for shows the frame the caller composed; one Qt
// asks for on its own (an expose, an update) composes the face of now first.
TEST_F(QtPaintPresenterTest, OnlyAPaintQtAsksForOnItsOwnComposesTheFaceOfNow) {
    const int before = composedNow;
    Tick(1);
    presenter->ShowWhole();
    EXPECT_EQ(composedNow, before) << "the presenter's own repaint composed again";
    window.update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return composedNow == before + 1; }, kPatienceMsec))
        << "an update painted a frame composed before it";
}

// Settled only once the frame reached the screen: a repaint the window
// system did not carry out leaves the change to be sent again.
TEST_F(QtPaintPresenterTest, ARepaintThatPaintedNothingLeavesTheChangeToSend) {
    Tick(1);
    window.setUpdatesEnabled(false);
    EXPECT_EQ(Tick(2), 0);
    const QRect missed = presenter->LastSent();
    ASSERT_FALSE(missed.isEmpty());
    EXPECT_TRUE(face.ChangedRect().contains(missed)) << "a change that never reached the screen was forgotten";
}

TEST_F(QtPaintPresenterTest, AHiddenWindowForgetsTheScreenAndShowsTheWholeFrameNext) {
    Tick(1);
    window.hide();
    EXPECT_EQ(Tick(2), 0);
    ComposeSecond(2);
    EXPECT_EQ(face.ChangedRect(), face.Image().rect()) << "a hidden window's screen was taken as known";
}

// A new outline or blend changes what the window shows around the hands:
// the next paint composes the face of now and puts all of it on the screen;
// a hidden window is left to its showing.
TEST_F(QtPaintPresenterTest, ShowingAnewPaintsTheFaceOfNowWholeOnAVisibleWindowOnly) {
    Tick(1);
    Tick(2);
    const int before = composedNow;
    window.asked = QRegion();
    presenter->ShowAnew();
    EXPECT_EQ(face.ChangedRect(), face.Image().rect()) << "the screen was still taken as known";
    ASSERT_TRUE(QTest::qWaitFor([&] { return composedNow == before + 1; }, kPatienceMsec))
        << "no paint of the face of now followed";
    EXPECT_TRUE(window.asked.contains(window.rect())) << "less than the whole window was painted anew";
    EXPECT_EQ(Tick(2), 0) << "the paint anew left the frame unsettled";

    window.hide();
    const int paintsHidden = window.paints;
    presenter->ShowAnew();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.paints, paintsHidden) << "a hidden window was painted";
}

// Qt answers an expose from its backing store without painting: where ticks
// went past it (SentPast) it is repainted first, once, also after the native
// window was made again.
TEST_F(QtPaintPresenterTest, AnExposeRepaintsWhatTicksSentPastTheBackingStore) {
    for (const bool newNativeWindow : {false, true}) {
        SCOPED_TRACE(newNativeWindow ? "a new native window" : "the first native window");
        if (newNativeWindow) {
            window.NewNativeWindow();
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
        }
        const QRect past(10, 20, 30, 15);
        presenter->SentPast(past);
        window.asked = QRegion();
        Expose();
        EXPECT_TRUE(window.asked.contains(past)) << "the expose showed the backing store's old hands";
        window.asked = QRegion();
        Expose();
        EXPECT_FALSE(window.asked.intersects(past)) << "repainted again with nothing sent past it";
    }
}

}  // namespace
