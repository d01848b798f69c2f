#include "TerminationSignals.h"

#include "modal_loops.h"
#include "unique_fd.h"

#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write ends the handler writes to: lock-free, so safe in the handler.
std::atomic<int> closeRequests{-1};  // read by the event loop
std::atomic<int> endRequests{-1};    // read by the thread that ends the process
static_assert(std::atomic<int>::is_always_lock_free);

void OnTerminationSignal(int signal) {
    // The sockets are not read again once the close has begun, and a burst
    // of signals fills them: a write that waited would hang the process for
    // good. They never block, and a full one already holds a byte that says
    // the same. The code the signal interrupted may be about to read errno.
    const int interruptedErrno = errno;
    const char byte = static_cast<char>(signal);
    if (const int fd = endRequests.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    if (const int fd = closeRequests.load(); fd >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
    errno = interruptedErrno;
}

// Waits for the first signal, then for the grace, then ends the process.
// _exit runs no destructor and takes no lock, so a main thread that holds
// one cannot stop it.
void EndAfterGrace(int requests, std::chrono::milliseconds grace) {
    char signal = 0;
    while (::read(requests, &signal, 1) != 1) {
        if (errno != EINTR) return;
    }
    timespec until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    const std::chrono::nanoseconds later = std::chrono::nanoseconds(until.tv_nsec) + grace;
    until.tv_sec += static_cast<time_t>(later / std::chrono::seconds(1));
    until.tv_nsec = static_cast<long>((later % std::chrono::seconds(1)).count());
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    ::_exit(128 + static_cast<unsigned char>(signal));
}

}  // namespace

void EndSoonAfterTerminationSignals(std::chrono::milliseconds grace) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    // Both ends live as long as the process once the thread runs; without it, neither is needed.
    platform::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);
    // Only the handler's end never blocks; the thread sleeps on its own.
    ::fcntl(writeEnd.Get(), F_SETFL, ::fcntl(writeEnd.Get(), F_GETFL) | O_NONBLOCK);
    // Signals stay with the other threads, which handle them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = true;
    try {
        // Detached: it lives as long as the process, which exits with it asleep.
        std::thread([requests = readEnd.Get(), grace] { EndAfterGrace(requests, grace); }).detach();
    } catch (const std::system_error&) {
        started = false;  // no thread to be had: the close alone ends the clock
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) return;
    (void)readEnd.Release();
    endRequests = writeEnd.Release();
}

void CloseOnTerminationSignals(QWidget& window) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return;
    auto* notifier = new QSocketNotifier(pair[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier, fd = pair[0]] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(fd, &byte, 1);
        notifier->setEnabled(false);
        // A message box or dialog may be open, with its own loop: end them,
        // then close the clock from whichever loop runs next. At start-up
        // the main loop may not run yet; main() sees ModalLoopsEnded().
        EndModalLoops();
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
    });
    // Both ends stay open for the life of the process: the handler may write at any time.
    closeRequests = pair[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
