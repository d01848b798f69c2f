// The running clock's side of later starts on its socket. Anything that can
// reach the socket may connect: a start of the user's own is answered, a
// connection of another user's is closed at once, one that says nothing is
// dropped after a short time, and however many connect, the clock serves a
// few at a time, writes nothing about them and never spins. No Qt here.
#pragma once

#include "RunningClock.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

// A later start sends its request the moment it is connected: a connection
// that has not sent it within this time is not one.
inline constexpr std::chrono::milliseconds kRequestTime{1500};
// Connections served at once. When one more comes, the oldest goes: a flood
// of silent connections only pushes out its own, and a real start, which
// sends its request at once, is answered before its turn to go comes.
inline constexpr std::size_t kMostStartsAtOnce = 16;

// Reads what the start has sent so far into `received`: Complete once its
// request is whole, More while it may still come, Bad for anything else
// (another request, too long, the start gone).
enum class RequestState { More, Complete, Bad };
RequestState ReadRequest(int connection, std::string& received);

class LaterStartDoor {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `listener`: the listening socket StartOnSettingsFile gave.
    explicit LaterStartDoor(UniqueFd listener);

    // Readable while a start waits at the listener or a connection has
    // something to read: the one descriptor an event loop watches. -1 when
    // the door could not be set up; it then lets nobody in.
    int WatchFd() const { return watch_.Get(); }

    // Lets in what waits, answers each whole request with `answer()` and
    // closes what is done, refused or out of time. Returns when to serve
    // again at the latest though nothing becomes readable.
    std::optional<TimePoint> Serve(TimePoint now, const std::function<std::string()>& answer);

    std::size_t Serving() const { return connections_.size(); }

private:
    struct Connection {
        UniqueFd fd;
        TimePoint until;
        std::string received;
    };

    void LetIn(UniqueFd fd, TimePoint now, const std::function<std::string()>& answer);
    std::deque<Connection>::iterator Drop(std::deque<Connection>::iterator connection);

    UniqueFd listener_;
    UniqueFd watch_;                      // an epoll set of the listener and the connections
    std::deque<Connection> connections_;  // oldest first
    std::optional<TimePoint> listenerPausedUntil_;
};
