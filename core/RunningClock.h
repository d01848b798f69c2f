// One clock per settings file. The clock on a file holds a lock on a file of
// its own in the user's runtime folder (flock(2): the kernel releases it
// however the process ends, so a crash leaves nothing that blocks) and
// listens on a local socket beside it. A later start on the same file finds
// the lock taken and asks the running clock, through the socket, to come
// forward instead of starting a second one. No Qt here.
#pragma once

#include "unique_fd.h"

#include <chrono>
#include <string>

// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is an
// absolute path to a folder of the user's own that nobody else may enter,
// else /tmp/velmorin-<uid>, made 0700 and accepted only as such a folder.
// Empty, with `problem` set, when neither is safe to use.
struct RuntimeFolder {
    std::string path;
    std::string problem;
};
RuntimeFolder ChooseRuntimeFolder(const std::string& xdgRuntimeDir);

// The lock and socket of the settings file, named from the hash of its
// canonical path.
struct Rendezvous {
    std::string lockPath;
    std::string socketPath;
};
Rendezvous RendezvousFor(const std::string& runtimeFolder, const std::string& canonicalSettingsPath);

using platform::UniqueFd;

// Whether the process at the other end of a connected local socket (as it
// was when it connected or listened) is this user's.
bool PeerIsThisUser(int connection);

// What a later start sends, and the running clock's answers to it.
inline constexpr const char* kComeForwardRequest = "come-forward\n";
inline constexpr const char* kRaisedAnswer = "raised";
inline constexpr const char* kFlashedAnswer = "flashed";

// What a start on a settings file is to do.
struct ClockStart {
    enum class Outcome {
        Run,              // this is the clock on the file: lock and listener held
        RunUnguarded,     // no safe runtime folder: runs, but cannot keep others away
        ComeForwardDone,  // the running clock came forward; `answer` says how
        NoAnswer,         // a clock holds the file but did not answer in time, or not as one
    };
    Outcome outcome = Outcome::Run;
    UniqueFd lock;      // for Run: held for the life of the process
    UniqueFd listener;  // for Run: a listening socket, for the clock's event loop
    std::string answer;   // the running clock's answer line, without "\n"
    std::string problem;  // for RunUnguarded and NoAnswer, in words
};

// Claims the settings file for this process, or asks the clock that has it
// to come forward and waits up to `patience` for its answer. A clock that is
// still starting, or ending, is waited for within the same time: two starts
// at once give one clock. Nothing on the socket holds it longer: a full
// queue is waited out within the time, and a socket of another user's or an
// answer that is not the clock's ends it at once.
ClockStart StartOnSettingsFile(const std::string& canonicalSettingsPath, const std::string& xdgRuntimeDir,
                               std::chrono::milliseconds patience);
