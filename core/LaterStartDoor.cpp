#include "LaterStartDoor.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxRequest = 64;
// Accepts in one serve: a flood that never ends must not hold the event
// loop; the rest waits for the next turn of the loop.
constexpr int kAcceptsPerServe = 64;
// Out of descriptors, the listener stays readable: it is left alone for
// this long instead of being tried again at once, forever.
constexpr std::chrono::milliseconds kPauseWhenOutOfDescriptors{250};

void Watch(int set, int fd, int operation, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    (void)epoll_ctl(set, operation, fd, &event);
}

void SendAnswer(int connection, const std::string& answer) {
    const std::string line = answer + "\n";
    // A few bytes, which an empty socket's buffer always takes.
    (void)send(connection, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

RequestState ReadRequest(int connection, std::string& received) {
    for (;;) {
        char buffer[kMaxRequest];
        const ssize_t got = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RequestState::More;
        if (got <= 0) return RequestState::Bad;
        received.append(buffer, static_cast<std::size_t>(got));
        const std::string_view request = kComeForwardRequest;
        if (received == request) return RequestState::Complete;
        if (received.size() >= request.size() || request.compare(0, received.size(), received) != 0)
            return RequestState::Bad;
    }
}

LaterStartDoor::LaterStartDoor(UniqueFd listener) : listener_(std::move(listener)) {
    if (!listener_) return;
    watch_ = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
    if (watch_) Watch(watch_.Get(), listener_.Get(), EPOLL_CTL_ADD, EPOLLIN);
}

std::deque<LaterStartDoor::Connection>::iterator LaterStartDoor::Drop(std::deque<Connection>::iterator connection) {
    Watch(watch_.Get(), connection->fd.Get(), EPOLL_CTL_DEL, 0);
    return connections_.erase(connection);
}

void LaterStartDoor::LetIn(UniqueFd fd, TimePoint now, const std::function<std::string()>& answer) {
    // Another user may reach the socket only through a folder opened to
    // others by mistake, or as root: either way, no word for them.
    if (!PeerIsThisUser(fd.Get())) return;
    std::string received;
    // A real start has as a rule sent its request by the time it is let in.
    switch (ReadRequest(fd.Get(), received)) {
    case RequestState::Complete: SendAnswer(fd.Get(), answer()); return;
    case RequestState::Bad: return;
    case RequestState::More: break;
    }
    if (connections_.size() >= kMostStartsAtOnce) Drop(connections_.begin());
    Watch(watch_.Get(), fd.Get(), EPOLL_CTL_ADD, EPOLLIN | EPOLLRDHUP);
    connections_.push_back({std::move(fd), now + kRequestTime, std::move(received)});
}

std::optional<LaterStartDoor::TimePoint> LaterStartDoor::Serve(TimePoint now,
                                                                const std::function<std::string()>& answer) {
    if (!watch_) return std::nullopt;
    for (auto connection = connections_.begin(); connection != connections_.end();) {
        const RequestState state = ReadRequest(connection->fd.Get(), connection->received);
        if (state == RequestState::Complete) SendAnswer(connection->fd.Get(), answer());
        connection = state == RequestState::More && now < connection->until ? std::next(connection) : Drop(connection);
    }
    if (listenerPausedUntil_ && now >= *listenerPausedUntil_) {
        listenerPausedUntil_.reset();
        Watch(watch_.Get(), listener_.Get(), EPOLL_CTL_MOD, EPOLLIN);
    }
    for (int accepted = 0; !listenerPausedUntil_ && accepted < kAcceptsPerServe; ++accepted) {
        UniqueFd fd(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd) {
            LetIn(std::move(fd), now, answer);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // A start that gave up while it waited.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        // Out of descriptors or memory, or something stranger: tried again later.
        listenerPausedUntil_ = now + kPauseWhenOutOfDescriptors;
        Watch(watch_.Get(), listener_.Get(), EPOLL_CTL_MOD, 0);
    }
    std::optional<TimePoint> next = listenerPausedUntil_;
    for (const Connection& connection : connections_)
        if (!next || connection.until < *next) next = connection.until;
    return next;
}
