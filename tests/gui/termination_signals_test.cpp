// A session that ends sends its signals in bursts, and a close already on its
// way reads no more of them: none of them may hang the clock. And a main
// thread that never comes back to its loop does not keep the process alive.
#include "TerminationSignals.h"
#include "modal_loops.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>

namespace {

// Far more signals than the socket between the handler and the event loop
// holds (a few hundred one-byte writes), raised with no event loop running.
constexpr int kBurst = 5000;
// A handler that blocks would hang the test for good; it fails instead.
constexpr unsigned kHangLimitSeconds = 60;

void FailTheHungTest(int) {
    constexpr char kMessage[] = "a termination signal's handler blocked\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::_exit(1);
}

class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReopenModalLoopsForTests();
        window_.show();
        CloseOnTerminationSignals(window_);
        std::signal(SIGALRM, FailTheHungTest);
        ::alarm(kHangLimitSeconds);
    }
    void TearDown() override { ::alarm(0); }

    void RaiseBurst() {
        for (int i = 0; i < kBurst; ++i) std::raise(i % 2 == 0 ? SIGTERM : SIGHUP);
    }

    QWidget window_;
};

TEST_F(TerminationSignalsTest, ABurstOfSignalsNeitherBlocksNorKeepsTheWindowOpen) {
    RaiseBurst();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, 10000)) << "the window stayed open";
    EXPECT_TRUE(ModalLoopsEnded());
}

TEST_F(TerminationSignalsTest, ASignalThatFindsTheSocketFullLeavesErrnoAsItWas) {
    RaiseBurst();
    errno = EDOM;
    std::raise(SIGTERM);
    EXPECT_EQ(errno, EDOM) << "the interrupted code would read the handler's errno";
}

// Each signal in a process of its own (the end is the process's): the main
// thread stays busy, never running the event loop that would close the window.
TEST(TerminationGrace, ASignalEndsTheProcessWhileTheMainThreadNeverReturnsToItsLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                QWidget window;
                window.show();
                EndSoonAfterTerminationSignals(kTerminationGrace);
                CloseOnTerminationSignals(window);
                std::raise(signal);
                // Far past the grace: had the process not ended by then, it exits 0, which fails.
                const auto until = std::chrono::steady_clock::now() + 60 * kTerminationGrace;
                while (std::chrono::steady_clock::now() < until) {
                }
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(128 + signal), "")
            << "signal " << signal;
    }
}

}  // namespace
