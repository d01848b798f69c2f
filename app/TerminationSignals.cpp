#include "TerminationSignals.h"

#include "modal_loops.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    // The socket is not read again once the close has begun, and a burst of
    // signals fills it: a write that waited would hang the process for good.
    // The socket never blocks, and a full one already holds a byte that says
    // the same. The code the signal interrupted may be about to read errno.
    const int interruptedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[1], &byte, 1);
    errno = interruptedErrno;
}

}  // namespace

void CloseOnTerminationSignals(QWidget& window) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        // A message box or dialog may be open, with its own loop: end them,
        // then close the clock from whichever loop runs next. At start-up
        // the main loop may not run yet; main() sees ModalLoopsEnded().
        EndModalLoops();
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
