#include "RunningClock.h"

#include "SettingsLocation.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kFallbackFolderPrefix = "/tmp/velmorin-";
constexpr const char* kNamePrefix = "velmorin-";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kSocketSuffix = ".socket";
constexpr std::size_t kHashDigits = 16;
// Both the size of one read and the limit on an answer that has no newline yet.
constexpr std::size_t kMaxAnswer = 64;
// Between looks at a clock that is still starting or already ending.
constexpr std::chrono::milliseconds kRetryPause{20};

// Only the user may create, replace or read what is in it.
bool IsPrivateFolder(const std::string& path) {
    // lstat judges a symbolic link as itself, so a link to a private folder is refused. Mode 0700
    // passes; 0750 fails because 0750 & 077 leaves 050.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A socket's whole path must fit in sockaddr_un.
bool SocketFitsIn(const std::string& folder) {
    // 9 + 16 + 7 = 32 characters of name, plus 1 for the slash. With Linux's 108-byte sun_path the
    // folder may have up to 74 characters; the strict comparison keeps a byte for the terminating
    // null.
    const std::size_t name = std::strlen(kNamePrefix) + kHashDigits + std::strlen(kSocketSuffix);
    return folder.size() + 1 + name < sizeof(sockaddr_un{}.sun_path);
}

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array, so the zeroed struct always leaves a
    // terminating null.
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    return address;
}

enum class LockResult { Taken, Held, Failed };

// Sets `lock` only when the lock is taken; otherwise the descriptor closes on return. The lock
// file stays on disk: if it were removed, a later start could lock a new file of the same name
// while the old one was still locked.
LockResult TryLock(const std::string& path, UniqueFd& lock, std::string& problem) {
    // Without O_CLOEXEC a program started by the clock would inherit the descriptor and keep the
    // lock after the clock had ended.
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return LockResult::Failed;
    }
    int locked;
    while ((locked = flock(fd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        lock = std::move(fd);
        return LockResult::Taken;
    }
    // The one error that means another holder; the others mean that locking itself did not work.
    if (errno == EWOULDBLOCK) return LockResult::Held;
    problem = "cannot lock " + path + ": " + std::strerror(errno);
    return LockResult::Failed;
}

// Called with the lock held: whatever socket is there was left by a clock
// that is gone.
UniqueFd Listen(const std::string& path, std::string& problem) {
    (void)unlink(path.c_str());
    // Non-blocking: a start that gives up between the event loop's look and
    // the accept must not hold the clock.
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const sockaddr_un address = SocketAddress(path);
    // bind creates the socket file and fails when the name already exists, hence the unlink first.
    if (!fd || bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd.Get(), SOMAXCONN) != 0) {
        problem = "cannot listen on " + path + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

enum class AskResult { Answered, NotListening, Silent, NotTheClock };

// "raised <pid>" or "flashed <pid>": what a clock answers, and all that a
// start repeats of it.
bool IsClocksAnswer(const std::string& answer) {
    for (const std::string_view done : {kRaisedAnswer, kFlashedAnswer}) {
        if (answer.size() <= done.size() + 1 || answer.compare(0, done.size(), done) != 0 ||
            answer[done.size()] != ' ')
            continue;
        return std::all_of(answer.begin() + static_cast<std::ptrdiff_t>(done.size()) + 1, answer.end(),
                           [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

// Sends the request and reads one answer line, waiting until `deadline`.
AskResult Ask(const std::string& path, Clock::time_point deadline, std::string& answer) {
    // Non-blocking: a blocking connect waits without end while the clock's
    // queue is full.
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return AskResult::NotListening;
    const sockaddr_un address = SocketAddress(path);
    int connected;
    while ((connected = connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           errno == EINTR) {
    }
    if (connected != 0) return AskResult::NotListening;
    if (!PeerIsThisUser(fd.Get())) return AskResult::NotTheClock;
    const std::size_t length = std::strlen(kComeForwardRequest);
    if (send(fd.Get(), kComeForwardRequest, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length))
        return AskResult::NotListening;
    answer.clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return AskResult::Silent;
        pollfd wanted{fd.Get(), POLLIN, 0};
        const int ready = poll(&wanted, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return AskResult::Silent;
        char buffer[kMaxAnswer];
        const ssize_t got = recv(fd.Get(), buffer, sizeof buffer, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Closed without a word: the clock is on its way out, or had too
        // many connections at once and let this one go.
        if (got <= 0) return AskResult::NotListening;
        answer.append(buffer, static_cast<std::size_t>(got));
        const std::size_t end = answer.find('\n');
        if (end != std::string::npos) {
            answer.resize(end);
            return IsClocksAnswer(answer) ? AskResult::Answered : AskResult::NotTheClock;
        }
        if (answer.size() > kMaxAnswer) return AskResult::NotTheClock;
    }
}

}  // namespace

bool PeerIsThisUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == getuid();
}

RuntimeFolder ChooseRuntimeFolder(const std::string& xdgRuntimeDir) {
    if (!xdgRuntimeDir.empty() && fs::path(xdgRuntimeDir).is_absolute() && IsPrivateFolder(xdgRuntimeDir) &&
        SocketFitsIn(xdgRuntimeDir))
        return {xdgRuntimeDir, {}};
    // The result is ignored because the folder may exist from an earlier run; the check below
    // decides either way.
    const std::string fallback = kFallbackFolderPrefix + std::to_string(getuid());
    (void)mkdir(fallback.c_str(), 0700);
    // Anyone may make a folder of that name in /tmp first; only the user's own private one will do.
    if (IsPrivateFolder(fallback)) return {fallback, {}};
    return {{}, fallback + " is not a private folder of this user's"};
}

Rendezvous RendezvousFor(const std::string& runtimeFolder, const std::string& canonicalSettingsPath) {
    char hash[kHashDigits + 1];
    // Zero-padded to the fixed width that SocketFitsIn counts on: a hash of 0x1f gives
    // 000000000000001f. Starts meet only if they pass the same canonical path.
    std::snprintf(hash, sizeof hash, "%016" PRIx64, SettingsPathHash(canonicalSettingsPath));
    const fs::path base = fs::path(runtimeFolder) / (std::string(kNamePrefix) + hash);
    return {base.string() + kLockSuffix, base.string() + kSocketSuffix};
}

ClockStart StartOnSettingsFile(const std::string& canonicalSettingsPath, const std::string& xdgRuntimeDir,
                               std::chrono::milliseconds patience) {
    ClockStart start;
    const RuntimeFolder folder = ChooseRuntimeFolder(xdgRuntimeDir);
    if (folder.path.empty()) {
        start.outcome = ClockStart::Outcome::RunUnguarded;
        start.problem = folder.problem;
        return start;
    }
    const Rendezvous rendezvous = RendezvousFor(folder.path, canonicalSettingsPath);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        switch (TryLock(rendezvous.lockPath, start.lock, start.problem)) {
        case LockResult::Taken:
            // Listening before anything else: a start that finds the lock
            // taken then waits for an answer rather than for a socket.
            start.listener = Listen(rendezvous.socketPath, start.problem);
            start.outcome = ClockStart::Outcome::Run;
            return start;
        case LockResult::Failed: start.outcome = ClockStart::Outcome::RunUnguarded; return start;
        case LockResult::Held: break;
        }
        switch (Ask(rendezvous.socketPath, deadline, start.answer)) {
        case AskResult::Answered: start.outcome = ClockStart::Outcome::ComeForwardDone; return start;
        case AskResult::Silent:
            start.outcome = ClockStart::Outcome::NoAnswer;
            start.problem = "it did not answer";
            return start;
        case AskResult::NotTheClock:
            start.outcome = ClockStart::Outcome::NoAnswer;
            start.problem = "what answers on its socket is not a clock of this user's";
            return start;
        case AskResult::NotListening: break;
        }
        if (Clock::now() >= deadline) {
            start.outcome = ClockStart::Outcome::NoAnswer;
            start.problem = "it is not listening";
            return start;
        }
        std::this_thread::sleep_for(kRetryPause);
    }
}
