// One clock per settings file: the runtime folder, the lock that a crash
// gives back, and a later start that reaches the running clock.
#include "LaterStartDoor.h"
#include "RunningClock.h"
#include "SettingsLocation.h"
#include "bmp_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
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
    void SetUp() override {
        runtime_ = dir_.Path("runtime");
        fs::create_directory(runtime_);
        // Owner-only, whatever the umask left: ChooseRuntimeFolder turns down a folder open to
        // others, and one test expects this very folder to be accepted.
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    }
    // The lock and the socket are found from this path, so it is made canonical first; two
    // spellings of one file must not give two clocks.
    std::string Settings(const char* name) const { return CanonicalSettingsPath(dir_.Path(name)); }
    // The patience bounds the wait for a running clock. Tests that expect NoAnswer pass a short
    // one, since they sit through all of it.
    ClockStart Start(const std::string& settings, std::chrono::milliseconds patience = 10s) const {
        return StartOnSettingsFile(settings, runtime_, patience);
    }

    bmptest::TempDir dir_;
    std::string runtime_;
};

// Plays the running clock: its door answers every later start until told to stop.
class Answering {
public:
    // The door owns a duplicate, so the caller's ClockStart keeps its own descriptor of the same
    // listening socket. The socket goes on listening after this object is gone, until the caller's
    // is closed too.
    Answering(int listener, std::string answer) : door_(UniqueFd(dup(listener))), answer_(std::move(answer)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                // Waiting at most 5 ms lets the loop notice stop_ soon, and calls Serve even when
                // nothing arrives, which the door needs to drop connections whose time is up.
                pollfd readable{door_.WatchFd(), POLLIN, 0};
                (void)poll(&readable, 1, 5);
                door_.Serve(std::chrono::steady_clock::now(), [this] {
                    ++answered_;
                    return answer_;
                });
                // The highest count seen after any round of serving. Only this thread writes it,
                // so a separate load and store lose nothing; it is atomic for the test's thread,
                // which reads it.
                mostServing_ = std::max(mostServing_.load(), door_.Serving());
            }
        });
    }
    // The thread uses the door and the other members, so it has to end before they are destroyed.
    // Destroying a thread still joinable would also end the whole process.
    ~Answering() {
        stop_ = true;
        thread_.join();
    }
    int Answered() const { return answered_; }
    std::size_t MostServedAtOnce() const { return mostServing_; }

private:
    LaterStartDoor door_;
    std::string answer_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::atomic<std::size_t> mostServing_{0};
    std::thread thread_;
};

// A connection to the clock's socket that says nothing, as a flood's are.
UniqueFd ConnectSilently(const sockaddr_un& address) {
    // Non-blocking, so that connecting to a socket whose queue is full fails at once with EAGAIN
    // instead of waiting. The caller gets an empty descriptor and looks at errno for the reason.
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd && connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return {};
    return fd;
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and at most all but one byte is copied, so the path always ends in
    // a zero.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// Whether the clock has closed its end: the start reads the end of the stream.
bool ClosedByTheClock(int fd) {
    pollfd readable{fd, POLLIN, 0};
    char byte;
    // Only a read of 0 bytes means the other end is closed. With nothing to read poll gives 0 at
    // once, and an answer waiting there makes this false and loses its first byte.
    return poll(&readable, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Room for a flood's descriptors in this process.
void AllowDescriptors(rlim_t wanted) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // The limit is the whole process's and is only ever raised here, so a later call that wants
    // less finds enough and changes nothing.
    if (limit.rlim_cur >= wanted) return;
    if (limit.rlim_max < wanted) GTEST_SKIP() << "the hard limit of descriptors is below " << wanted;
    limit.rlim_cur = wanted;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

TEST_F(OneClock, FirstStartRunsAndASecondReachesIt) {
    ClockStart first = Start(Settings("a.INI"));
    ASSERT_EQ(first.outcome, ClockStart::Outcome::Run) << first.problem;
    ASSERT_TRUE(first.lock);
    ASSERT_TRUE(first.listener) << first.problem;
    // Served from another thread, because the next Start blocks this one until it has its answer.
    // The lock stays with first, which must outlive the starts below.
    Answering clock(first.listener.Get(), "raised 4242");

    const ClockStart second = Start(Settings("a.INI"));
    EXPECT_EQ(second.outcome, ClockStart::Outcome::ComeForwardDone) << second.problem;
    // The answer comes without its line end: on the socket the door sends "raised 1\n" for "raised
    // 1", as the test with another user reads it.
    EXPECT_EQ(second.answer, "raised 4242");
    EXPECT_FALSE(second.lock);
    // The same file reached through a link is the same clock's.
    fs::create_directory_symlink(dir_.Path(""), dir_.Path("link"));
    EXPECT_EQ(Start(CanonicalSettingsPath(dir_.Path("link/a.INI"))).outcome, ClockStart::Outcome::ComeForwardDone);
}

TEST_F(OneClock, DifferentSettingsFilesRunSideBySide) {
    // Both results stay alive together, so both locks are held at once; a lock shared between the
    // files would keep the second from running.
    const ClockStart a = Start(Settings("a.INI"));
    const ClockStart b = Start(Settings("b.INI"));
    EXPECT_EQ(a.outcome, ClockStart::Outcome::Run);
    EXPECT_EQ(b.outcome, ClockStart::Outcome::Run);
}

TEST_F(OneClock, AClockThatNeverAnswersIsGivenUpOnAfterThePatience) {
    // No Answering here. The kernel still completes a connection to a listening socket, so the
    // second start gets through and then waits in vain for its answer.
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
    // Two things must work: taking the lock that was given back, and binding the socket again,
    // which fails on a path whose old file is still there.
    ClockStart next = Start(Settings("a.INI"));
    ASSERT_EQ(next.outcome, ClockStart::Outcome::Run) << next.problem;
    EXPECT_TRUE(next.listener) << "the stale socket file was not replaced: " << next.problem;
}

TEST_F(OneClock, ALockHeldByAKilledProcessIsFreeAgain) {
    int ready[2];
    // The child reports through this pipe once its start is over, so the parent never competes
    // with it for the lock.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ClockStart mine = Start(Settings("a.INI"));
        const char outcome = mine.outcome == ClockStart::Outcome::Run ? 'R' : 'x';
        if (write(ready[1], &outcome, 1) != 1) _exit(1);
        // The child holds the lock until it is killed. It must not return from here, or it would
        // run the rest of the tests a second time beside its parent.
        for (;;) pause();
    }
    // With the parent's copy of the writing end closed, a child that dies early gives the read
    // below an end of stream, not a wait without end.
    close(ready[1]);
    char outcome = 0;
    ASSERT_EQ(read(ready[0], &outcome, 1), 1);
    close(ready[0]);
    EXPECT_EQ(outcome, 'R');
    // While it lives, nobody else runs on the file.
    EXPECT_EQ(Start(Settings("a.INI"), 200ms).outcome, ClockStart::Outcome::NoAnswer);
    // SIGKILL runs no destructor, so only the kernel can give the lock back. Waiting for the child
    // first makes sure that its descriptors are closed before the next start tries.
    kill(child, SIGKILL);
    int status = 0;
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
            // Each thread counts itself in and spins until all eight are there, so that the starts
            // truly race for the lock.
            ++go;
            while (go < kStarts) std::this_thread::yield();
            // The vector has its full size beforehand and each thread writes its own element, so
            // no lock is needed. The winner's lock stays in there until the test ends, and no late
            // start can win it again.
            starts[i] = Start(Settings("a.INI"), 20s);
            if (starts[i].outcome == ClockStart::Outcome::Run && starts[i].listener) {
                // The winner must go on answering until the seven others have finished. They count
                // themselves in done, and the seventh sets othersDone, which ends the winner's
                // loop.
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
        // A true comparison adds 1, so these are counts: 1 running and 7 reached.
        running += start.outcome == ClockStart::Outcome::Run;
        reached += start.outcome == ClockStart::Outcome::ComeForwardDone && start.answer == "raised 1";
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(reached, kStarts - 1);
}

TEST_F(OneClock, AFloodOfSilentConnectionsKeepsNoRealStartWaiting) {
    constexpr int kFlood = 1100;
    // Both ends of each connection live in this process. The flood's own ends take 1100
    // descriptors, and the limit of 1300 leaves 200 for the door's ends and everything else.
    AllowDescriptors(kFlood + 200);
    const ClockStart first = Start(Settings("a.INI"));
    ASSERT_EQ(first.outcome, ClockStart::Outcome::Run) << first.problem;
    Answering clock(first.listener.Get(), "raised 4242");
    // Connecting straight to the socket goes round StartOnSettingsFile, so no request is ever sent
    // on these connections.
    const sockaddr_un address = AddressOf(RendezvousFor(runtime_, Settings("a.INI")).socketPath);
    std::vector<UniqueFd> flood;
    for (int i = 0; i < kFlood; ++i) {
        flood.push_back(ConnectSilently(address));
        ASSERT_TRUE(flood.back()) << "connection " << i << ": " << std::strerror(errno);
    }
    // Well within the patience; without it, the start would wait behind the flood for good.
    const ClockStart second = Start(Settings("a.INI"), 10s);
    EXPECT_EQ(second.outcome, ClockStart::Outcome::ComeForwardDone) << second.problem;
    // Just the real start counts as answered; a connection dropped for its silence must never
    // bring the clock forward.
    EXPECT_EQ(clock.Answered(), 1);
    EXPECT_LE(clock.MostServedAtOnce(), kMostStartsAtOnce);
    // And again, with the flood's connections still open on their side.
    EXPECT_EQ(Start(Settings("a.INI"), 10s).outcome, ClockStart::Outcome::ComeForwardDone);
}

// The door served by hand, at times of the test's choosing.
class Door : public OneClock {
protected:
    void SetUp() override {
        // The base makes the runtime folder, which Start needs, so it goes first.
        OneClock::SetUp();
        ClockStart first = Start(Settings("a.INI"));
        ASSERT_EQ(first.outcome, ClockStart::Outcome::Run) << first.problem;
        // Kept for the length of the test, as a running clock would keep it; first goes out of
        // scope at the end of SetUp.
        lock_ = std::move(first.lock);
        door_.emplace(std::move(first.listener));
        address_ = AddressOf(RendezvousFor(runtime_, Settings("a.INI")).socketPath);
    }
    std::optional<LaterStartDoor::TimePoint> Serve(std::chrono::milliseconds after = 0ms) {
        // The door takes its time from the caller, so a test moves the clock by passing a larger
        // offset from t0_ and never sleeps. The result is when the door next wants serving, or
        // nothing if no time is pending.
        return door_->Serve(t0_ + after, [this] {
            ++answered_;
            return std::string("raised 1");
        });
    }

    UniqueFd lock_;
    std::optional<LaterStartDoor> door_;
    sockaddr_un address_{};
    const LaterStartDoor::TimePoint t0_ = std::chrono::steady_clock::now();
    int answered_ = 0;
};

TEST_F(Door, ASilentConnectionIsDroppedOnceItsTimeIsUp) {
    const UniqueFd silent = ConnectSilently(address_);
    ASSERT_TRUE(silent);
    // The first call accepts the connection and starts its time at t0_, so the door asks to be
    // served again exactly kRequestTime later.
    EXPECT_EQ(Serve(), t0_ + kRequestTime) << "nothing says when the connection's time is up";
    EXPECT_EQ(door_->Serving(), 1u);
    Serve(kRequestTime - 1ms);
    EXPECT_FALSE(ClosedByTheClock(silent.Get())) << "dropped before its time was up";
    // The limit itself counts as up: open one millisecond before, closed at kRequestTime. With no
    // connection left there is no next time either.
    EXPECT_EQ(Serve(kRequestTime), std::nullopt);
    EXPECT_EQ(door_->Serving(), 0u);
    EXPECT_TRUE(ClosedByTheClock(silent.Get())) << "a silent connection is kept for ever";
    EXPECT_EQ(answered_, 0);
}

TEST_F(Door, AtTheCapTheOldestSilentConnectionMakesRoom) {
    std::vector<UniqueFd> silent;
    // One connection more than the cap. Serving after each, at 0 ms, 1 ms, 2 ms and so on, gives
    // each its own age, so that it is clear which one is the oldest.
    for (std::size_t i = 0; i < kMostStartsAtOnce + 1; ++i) {
        silent.push_back(ConnectSilently(address_));
        ASSERT_TRUE(silent.back());
        Serve(std::chrono::milliseconds(i));
    }
    EXPECT_EQ(door_->Serving(), kMostStartsAtOnce);
    EXPECT_TRUE(ClosedByTheClock(silent.front().Get())) << "the oldest connection was kept past the cap";
    // Only one had to go, so every later connection is still open on the clock's side.
    for (std::size_t i = 1; i < silent.size(); ++i) EXPECT_FALSE(ClosedByTheClock(silent[i].Get())) << i;
    // A request sent late on a connection still served is answered.
    ASSERT_EQ(send(silent.back().Get(), kComeForwardRequest, std::strlen(kComeForwardRequest), MSG_NOSIGNAL),
              ssize_t(std::strlen(kComeForwardRequest)));
    Serve(100ms);
    EXPECT_EQ(answered_, 1);
    // An answered connection is let go, so its place is free again, while the silent ones stay.
    EXPECT_EQ(door_->Serving(), kMostStartsAtOnce - 1);
}

TEST_F(Door, OutOfDescriptorsTheDoorRestsInsteadOfSpinning) {
    const UniqueFd waiting = ConnectSilently(address_);
    ASSERT_TRUE(waiting);
    // Sent before the door has accepted anything: the request waits in the kernel with its
    // connection, and must still be there when the door tries again.
    ASSERT_EQ(send(waiting.Get(), kComeForwardRequest, std::strlen(kComeForwardRequest), MSG_NOSIGNAL),
              ssize_t(std::strlen(kComeForwardRequest)));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // No descriptor left for the accept: the limit at the lowest free one.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = before;
    // The limit is one above the highest number allowed. If 9 is the lowest free descriptor, a
    // limit of 9 leaves 0 to 8, all taken, so accept finds none, while those already open go on
    // working.
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const auto next = Serve();
    // Taken while the limit is still down and the connection still queued. A door that went on
    // watching its listener would show as readable here.
    pollfd watched{door_->WatchFd(), POLLIN, 0};
    const int readable = poll(&watched, 1, 0);
    // Put back before any of the checks below can end the test, since the limit holds for the
    // whole process and later tests need descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(readable, 0) << "the event loop would be woken again at once, for ever";
    ASSERT_TRUE(next.has_value()) << "nothing says when to try the listener again";
    EXPECT_GT(*next, t0_);
    EXPECT_LE(*next, t0_ + kRequestTime);
    // Rounded up, because Serve takes whole milliseconds and rounding down would come just before
    // the time the door named.
    Serve(std::chrono::ceil<std::chrono::milliseconds>(*next - t0_));
    EXPECT_EQ(answered_, 1) << "the start that waited through it is never answered";
}

// A start as another user: the socket's folder shuts others out, so the
// door alone is tried here, on a socket any user may reach.
TEST_F(OneClock, OnlyTheClocksOwnUserIsAnswered) {
    // The child changes its user and group, which only root may do freely.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start as another user";
    struct Row {
        const char* who;
        uid_t uid;
        gid_t gid;
        bool answered;
    } const rows[] = {
        {"the clock's own user", getuid(), getgid(), true},
        {"nobody", 65534, 65534, false},
    };
    for (const Row& row : rows) {
        // The process id keeps two runs of the tests at the same time from asking for the same
        // name.
        const std::string name = "velmorin-test-door-" + std::to_string(getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);  // abstract: no file, no mode
        // Every byte within the length belongs to an abstract name, so the length must stop at its
        // last character. With process id 1234 the name has 23 characters, and the length on Linux
        // is 2 + 1 + 23 = 26; the 1 is the leading zero.
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        UniqueFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ASSERT_EQ(bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener.Get(), 8), 0);
        LaterStartDoor door(std::move(listener));
        // Carries what the child heard from the door back to the parent, which makes the checks.
        int heard[2];
        ASSERT_EQ(pipe(heard), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(heard[0]);
            // The group goes first: once the user is no longer root, the group could not be
            // changed. Each step that can fail has an exit code of its own, which the parent
            // prints.
            if (setresgid(row.gid, row.gid, row.gid) != 0 || setresuid(row.uid, row.uid, row.uid) != 0) _exit(2);
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) _exit(3);
            (void)!send(fd, kComeForwardRequest, std::strlen(kComeForwardRequest), MSG_NOSIGNAL);
            char answer[64] = {};
            pollfd readable{fd, POLLIN, 0};
            // A closed connection counts as readable too, so a start that is turned away wakes
            // here, reads 0 bytes and passes nothing on.
            if (poll(&readable, 1, 20000) != 1) _exit(4);
            const ssize_t got = read(fd, answer, sizeof answer);
            (void)!write(heard[1], answer, got > 0 ? static_cast<std::size_t>(got) : 0);
            _exit(0);
        }
        // Otherwise the parent's own writing end would keep the pipe open, and the read below
        // would wait for ever after a child that heard nothing.
        close(heard[1]);
        int answered = 0;
        const auto until = std::chrono::steady_clock::now() + 20s;
        int status = 0;
        // The parent plays the clock's event loop until the child has ended or 20 seconds have
        // gone by. WNOHANG keeps waitpid from blocking, so the door goes on being served.
        while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
            pollfd readable{door.WatchFd(), POLLIN, 0};
            (void)poll(&readable, 1, 10);
            door.Serve(std::chrono::steady_clock::now(), [&] {
                ++answered;
                return std::string("raised 1");
            });
        }
        EXPECT_EQ(door.Serving(), 0u) << row.who << ": its connection is kept";
        char said[64] = {};
        const ssize_t got = read(heard[0], said, sizeof said - 1);
        close(heard[0]);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.who << ": the start failed, " << status;
        EXPECT_EQ(answered, row.answered ? 1 : 0) << row.who;
        // The user's own start reads the answer with its line end; the other user's connection
        // ends without a byte.
        EXPECT_EQ(std::string(said, got > 0 ? static_cast<std::size_t>(got) : 0), row.answered ? "raised 1\n" : "")
            << row.who;
    }
}

// A later start against a socket that is not a clock answering, or a clock
// that cannot take its connection: it gives up within its patience.
TEST_F(OneClock, AStartGivesUpOnWhatIsNotTheClockWithinItsPatience) {
    struct Row {
        const char* what;
        std::string reply;  // written to each start; empty: the queue is full instead
    } const rows[] = {
        {"an answer with a terminal's escape", "raised 1\x1b]0;owned\x07\n"},
        {"another word", "quit 1\n"},
        {"no process", "raised \n"},
        {"an endless answer", std::string(1000, 'r')},
        {"a queue too full to connect", ""},
    };
    // The last row opens connections until the queue is full, each holding a descriptor here. With
    // SOMAXCONN at 4096 this asks for 8392.
    AllowDescriptors(2 * SOMAXCONN + 200);
    for (const Row& row : rows) {
        // Each row has a clock of its own. Its lock and listener go at the end of the round, so
        // the next row can run on the same file.
        ClockStart first = Start(Settings("a.INI"));
        ASSERT_EQ(first.outcome, ClockStart::Outcome::Run) << first.problem;
        const sockaddr_un address = AddressOf(RendezvousFor(runtime_, Settings("a.INI")).socketPath);
        std::vector<UniqueFd> filling;
        if (row.reply.empty()) {
            while (UniqueFd fd = ConnectSilently(address)) filling.push_back(std::move(fd));
            // The filling must have stopped because the queue was full. Running out of descriptors
            // would end the loop as well, but leave the queue with room.
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
        }
        std::atomic<bool> stop{false};
        std::thread server([&] {
            // Answers without reading the request. For the empty reply the loop ends at once,
            // since accepting anything would make room in the full queue.
            while (!stop && !row.reply.empty()) {
                UniqueFd start(accept4(first.listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (!start) {
                    // A failed accept is tried again after a pause, so that the thread also sees
                    // stop when no start is coming.
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                (void)!send(start.Get(), row.reply.data(), row.reply.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(50ms);
            }
        });
        // Runs beside the test so that a start that hangs can be noticed: its patience is 1
        // second, and the test allows 30.
        std::future<ClockStart> second = std::async(std::launch::async, [&] { return Start(Settings("a.INI"), 1s); });
        if (second.wait_for(30s) != std::future_status::ready) {
            std::fprintf(stderr, "%s: the start still waits, past its patience\n", row.what);
            // Returning is no way out here: the future's destructor would wait for the very start
            // that hangs. So the process ends on the spot, with the row's name printed.
            std::_Exit(1);
        }
        stop = true;
        server.join();
        const ClockStart got = second.get();
        EXPECT_EQ(got.outcome, ClockStart::Outcome::NoAnswer) << row.what << ": " << got.answer;
        EXPECT_FALSE(got.problem.empty()) << row.what;
    }
}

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
        // A connected pair takes the place of door and socket, so ReadRequest is tried alone. The
        // pair is a blocking one, and the row that expects More needs a return while the rest of
        // the request is still to come.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        UniqueFd clock(pair[0]), start(pair[1]);
        if (!row.sent.empty()) {
            ASSERT_EQ(write(start.Get(), row.sent.data(), row.sent.size()), ssize_t(row.sent.size()));
        }
        // Assigning an empty descriptor closes the start's end. This alone turns "come-fo" from
        // More into Bad, as the rest can no longer arrive.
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
    const std::string deep = runtime_ + "/" + std::string(100, 'd');
    fs::create_directory(deep);
    // Made private like a good folder, so that its length is the only ground for refusing it: with
    // 100 letters in the last name, no socket path inside fits into the 108 bytes of sun_path.
    fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& refused : {std::string("relative/run"), open, dir_.Path("missing"), deep, std::string()}) {
        const RuntimeFolder chosen = ChooseRuntimeFolder(refused);
        EXPECT_EQ(chosen.path, fallback) << refused << ": " << chosen.problem;
    }
    struct stat st {};
    // lstat does not follow links, so a link at this path would be judged by its own mode and fail
    // the next check.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

TEST_F(OneClock, EachSettingsFileHasItsOwnLockAndSocket) {
    const Rendezvous a = RendezvousFor(runtime_, Settings("a.INI"));
    const Rendezvous b = RendezvousFor(runtime_, Settings("b.INI"));
    EXPECT_NE(a.lockPath, b.lockPath);
    EXPECT_NE(a.socketPath, b.socketPath);
    EXPECT_EQ(fs::path(a.lockPath).parent_path(), fs::path(runtime_));
    // Asked twice, the same file gives the same lock; otherwise a later start would look in the
    // wrong place and run as a second clock.
    EXPECT_EQ(a.lockPath, RendezvousFor(runtime_, Settings("a.INI")).lockPath);
}

}  // namespace
