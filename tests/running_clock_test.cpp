// One clock per settings file: the runtime folder, the lock that a crash
// gives back, and a later start that reaches the running clock.
#include "RunningClock.h"
#include "SettingsLocation.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A runtime folder and settings files of the test's own.
class OneClock : public ::testing::Test {
protected:
    // Mode 0700 is set in a step of its own with replace, so the umask has no say in it.
    // RuntimeFolderIsAPrivateOneOfTheUsers depends on that: a runtime folder open to others is
    // passed over for the fallback.
    void SetUp() override {
        runtime_ = dir_.Path("runtime");
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }
    // Every path goes through CanonicalSettingsPath, because lock and socket are found from the
    // text of the path. The tests never create the INI file themselves; a name is enough to start
    // on.
    std::string Settings(const char* name) const { return CanonicalSettingsPath(dir_.Path(name)); }
    // The long default keeps a slow machine from turning an expected answer into NoAnswer. Tests
    // that expect NoAnswer pass a few hundred milliseconds instead, since they have to sit the
    // patience out.
    ClockStart Start(const std::string& settings, std::chrono::milliseconds patience = 10s) const {
        return StartOnSettingsFile(settings, runtime_, patience);
    }

    bmptest::TempDir dir_;
    std::string runtime_;
};

// Plays the running clock: answers every later start until told to stop.
class Answering {
public:
    // The listener is borrowed, not owned: the ClockStart it comes from must outlive this object,
    // which holds where that is declared first. The thread is started in the body, when stop_ and
    // answer_ are already built, as it reads both at once.
    Answering(int listener, std::string answer) : listener_(listener), answer_(std::move(answer)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                // An empty descriptor means there is nobody to serve yet. Sleeping and trying
                // again brings the thread back to stop_ every millisecond or so, which the join in
                // the destructor relies on.
                UniqueFd connection = AcceptLaterStart(listener_);
                if (!connection) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                std::string received;
                RequestState state;
                // The same string is handed in on each call, so a request that arrives in pieces
                // adds up. Testing stop_ as well keeps a half-sent request from holding up the
                // destructor.
                while ((state = ReadRequest(connection.Get(), received)) == RequestState::More && !stop_)
                    std::this_thread::sleep_for(1ms);
                // A Bad request gets no answer; its connection just closes when the loop body
                // ends.
                if (state == RequestState::Complete) SendAnswer(connection.Get(), answer_);
            }
        });
    }
    // The flag has to be set before the join, or the loop would never end. Without the join,
    // destroying a running std::thread would end the whole test program.
    ~Answering() {
        stop_ = true;
        thread_.join();
    }

private:
    int listener_;
    std::string answer_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(OneClock, FirstStartRunsAndASecondReachesIt) {
    ClockStart first = Start(Settings("a.INI"));
    ASSERT_EQ(first.outcome, ClockStart::Outcome::Run) << first.problem;
    ASSERT_TRUE(first.lock);
    ASSERT_TRUE(first.listener) << first.problem;
    // Has to be running before the second start, which waits for its answer on this same thread.
    Answering clock(first.listener.Get(), "raised 4242");

    const ClockStart second = Start(Settings("a.INI"));
    EXPECT_EQ(second.outcome, ClockStart::Outcome::ComeForwardDone) << second.problem;
    EXPECT_EQ(second.answer, "raised 4242");
    EXPECT_FALSE(second.lock);
    // The same file reached through a link is the same clock's.
    fs::create_directory_symlink(dir_.Path(""), dir_.Path("link"));
    // With a path that was only made absolute, link/a.INI would get a lock of its own and the
    // outcome would be Run.
    EXPECT_EQ(Start(CanonicalSettingsPath(dir_.Path("link/a.INI"))).outcome, ClockStart::Outcome::ComeForwardDone);
}

// Both results stay in scope, so both locks are held together. Nobody answers here: if the two
// files shared a lock, b would wait in vain and end in NoAnswer.
TEST_F(OneClock, DifferentSettingsFilesRunSideBySide) {
    const ClockStart a = Start(Settings("a.INI"));
    const ClockStart b = Start(Settings("b.INI"));
    EXPECT_EQ(a.outcome, ClockStart::Outcome::Run);
    EXPECT_EQ(b.outcome, ClockStart::Outcome::Run);
}

TEST_F(OneClock, AClockThatNeverAnswersIsGivenUpOnAfterThePatience) {
    // No Answering is made for this listener. The kernel still queues a connection on a listening
    // socket that nobody accepts from, so what the second start lacks is the answer, not the
    // connection.
    const ClockStart first = Start(Settings("a.INI"));
    ASSERT_EQ(first.outcome, ClockStart::Outcome::Run);
    // Listening, but its loop never comes to the request (a stopped process).
    const ClockStart second = Start(Settings("a.INI"), 300ms);
    EXPECT_EQ(second.outcome, ClockStart::Outcome::NoAnswer);
    EXPECT_FALSE(second.problem.empty());
}

TEST_F(OneClock, AClockEndedInAnyWayLeavesNothingThatBlocks) {
    {
        ClockStart ended = Start(Settings("a.INI"));
        ASSERT_EQ(ended.outcome, ClockStart::Outcome::Run);
    }  // lock and socket closed, the socket's file left behind as after SIGKILL
    // Run alone does not show that later starts can reach this clock, since a start can run
    // without a listener. Binding to a path whose file still exists fails, hence the separate
    // check of the listener.
    ClockStart next = Start(Settings("a.INI"));
    ASSERT_EQ(next.outcome, ClockStart::Outcome::Run) << next.problem;
    EXPECT_TRUE(next.listener) << "the stale socket file was not replaced: " << next.problem;
}

// Needs a real process: SIGKILL runs no destructor, so only the kernel can give the lock back.
TEST_F(OneClock, ALockHeldByAKilledProcessIsFreeAgain) {
    // The child sends one byte through this pipe once its start is over, so the parent never looks
    // before the lock is taken.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not leave this block, or it would go on as a second test runner. It ends by
    // _exit or waits in pause for the signal.
    if (child == 0) {
        const ClockStart mine = Start(Settings("a.INI"));
        const char outcome = mine.outcome == ClockStart::Outcome::Run ? 'R' : 'x';
        if (write(ready[1], &outcome, 1) != 1) _exit(1);
        for (;;) pause();
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 and the
    // test fail, instead of blocking it for good.
    close(ready[1]);
    char outcome = 0;
    ASSERT_EQ(read(ready[0], &outcome, 1), 1);
    close(ready[0]);
    EXPECT_EQ(outcome, 'R');
    // While it lives, nobody else runs on the file.
    EXPECT_EQ(Start(Settings("a.INI"), 200ms).outcome, ClockStart::Outcome::NoAnswer);
    kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. After waitpid the child is gone and its descriptors are closed,
    // so the next start cannot meet a lock still held.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const ClockStart after = Start(Settings("a.INI"));
    EXPECT_EQ(after.outcome, ClockStart::Outcome::Run) << after.problem;
    EXPECT_TRUE(after.listener) << after.problem;
}

// Starts at the same moment: exactly one runs, and every other one reaches it.
TEST_F(OneClock, StartsAtOnceGiveOneClock) {
    constexpr int kStarts = 8;
    std::vector<ClockStart> starts(kStarts);
    std::atomic<int> go{0};
    std::atomic<bool> othersDone{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
            // A starting gate: each thread counts itself in and spins until all eight are there,
            // so that the starts really overlap.
            ++go;
            while (go < kStarts) std::this_thread::yield();
            // The vector has its full size beforehand and each thread writes only its own element,
            // so no mutex is needed. The winner's lock stays in its element after the thread ends,
            // so a late start cannot become a second Run.
            starts[i] = Start(Settings("a.INI"), 20s);
            // The winner keeps answering until the other seven have returned; the one that raises
            // done to 7 releases it.
            if (starts[i].outcome == ClockStart::Outcome::Run && starts[i].listener) {
                Answering clock(starts[i].listener.Get(), "raised 1");
                while (!othersDone) std::this_thread::sleep_for(1ms);
            } else if (++done == kStarts - 1) {
                othersDone = true;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    int running = 0, reached = 0;
    for (const ClockStart& start : starts) {
        running += start.outcome == ClockStart::Outcome::Run;
        reached += start.outcome == ClockStart::Outcome::ComeForwardDone && start.answer == "raised 1";
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(reached, kStarts - 1);
}

// Each row gets a fresh connected pair and one call of ReadRequest. In the More row the sender
// stays open and silent, so the call has to return without waiting for further bytes.
TEST_F(OneClock, TheRunningClockTakesOnlyTheRequest) {
    struct Row {
        const char* name;
        std::string sent;
        bool closeAfter;
        RequestState expected;
    } const rows[] = {
        {"whole request", kComeForwardRequest, false, RequestState::Complete},
        {"half a request, more to come", "come-fo", false, RequestState::More},
        {"half a request, then gone", "come-fo", true, RequestState::Bad},
        {"nothing, then gone", "", true, RequestState::Bad},
        {"another request", "quit\n", false, RequestState::Bad},
        {"the request and more", std::string(kComeForwardRequest) + "x", false, RequestState::Bad},
    };
    for (const Row& row : rows) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        UniqueFd clock(pair[0]), start(pair[1]);
        if (!row.sent.empty()) {
            ASSERT_EQ(write(start.Get(), row.sent.data(), row.sent.size()), ssize_t(row.sent.size()));
        }
        // Assigning an empty UniqueFd closes the sending end. The reader then meets the end of the
        // stream, which turns the same seven bytes "come-fo" from More into Bad.
        if (row.closeAfter) start = UniqueFd();
        std::string received;
        EXPECT_EQ(ReadRequest(clock.Get(), received), row.expected) << row.name;
    }
}

TEST_F(OneClock, RuntimeFolderIsAPrivateOneOfTheUsers) {
    const std::string fallback = "/tmp/velmorin-" + std::to_string(getuid());
    EXPECT_EQ(ChooseRuntimeFolder(runtime_).path, runtime_);
    // Not absolute, open to others, missing, or too long for a socket's name: the fallback.
    const std::string open = dir_.Path("open");
    fs::create_directory(open);
    fs::permissions(open, static_cast<fs::perms>(0755));
    // This folder is private, so its length is the only ground to refuse it: 100 letters behind
    // runtime_ do not fit the 108 bytes Linux has for a socket's path.
    const std::string deep = runtime_ + "/" + std::string(100, 'd');
    fs::create_directory(deep);
    fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& refused : {std::string("relative/run"), open, dir_.Path("missing"), deep, std::string()}) {
        const RuntimeFolder chosen = ChooseRuntimeFolder(refused);
        EXPECT_EQ(chosen.path, fallback) << refused << ": " << chosen.problem;
    }
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the fallback's place would show its own
    // mode and fail the check.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

// The names depend on the folder and the settings path alone. That is how a later process finds
// the running clock: the same path gives the same names again.
TEST_F(OneClock, EachSettingsFileHasItsOwnLockAndSocket) {
    const Rendezvous a = RendezvousFor(runtime_, Settings("a.INI"));
    const Rendezvous b = RendezvousFor(runtime_, Settings("b.INI"));
    EXPECT_NE(a.lockPath, b.lockPath);
    EXPECT_NE(a.socketPath, b.socketPath);
    EXPECT_EQ(fs::path(a.lockPath).parent_path(), fs::path(runtime_));
    EXPECT_EQ(a.lockPath, RendezvousFor(runtime_, Settings("a.INI")).lockPath);
}

}  // namespace
