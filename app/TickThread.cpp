#include "TickThread.h"

#include "TickSchedule.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// GLib's poll hook, looked up in the process rather than linked: Qt's
// dispatcher has already loaded GLib when it is the main loop, and the
// program needs no GLib headers. On Unix a GPollFD is a struct pollfd.
using PollFunction = int (*)(pollfd* fds, unsigned count, int timeout);
using ContextDefaultFunction = void* (*)();
using GetPollFunction = PollFunction (*)(void* context);
using SetPollFunction = void (*)(void* context, PollFunction poll);

std::mutex& MainLoopLock() {
    static std::mutex lock;
    return lock;
}

PollFunction glibPoll = nullptr;
std::thread::id mainThread;

int PollReleasingTheLock(pollfd* fds, unsigned count, int timeout) {
    if (std::this_thread::get_id() != mainThread) return glibPoll(fds, count, timeout);
    MainLoopLock().unlock();
    const int ready = glibPoll(fds, count, timeout);
    MainLoopLock().lock();
    return ready;
}

template <class Function>
Function GlibFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Once, on the main thread, outside the poll: from here on that thread holds
// the lock except while it sleeps.
bool HoldTheLockOutsideThePoll() {
    static const bool held = [] {
        const auto contextDefault = GlibFunction<ContextDefaultFunction>("g_main_context_default");
        const auto getPoll = GlibFunction<GetPollFunction>("g_main_context_get_poll_func");
        const auto setPoll = GlibFunction<SetPollFunction>("g_main_context_set_poll_func");
        if (!contextDefault || !getPoll || !setPoll) return false;
        void* context = contextDefault();
        glibPoll = getPoll(context);
        if (!glibPoll) return false;
        mainThread = std::this_thread::get_id();
        MainLoopLock().lock();
        setPoll(context, PollReleasingTheLock);
        return true;
    }();
    return held;
}

}  // namespace

std::unique_ptr<TickThread> TickThread::Start(std::function<void()> tick) {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread() ||
        !dispatcher || !dispatcher->inherits("QEventDispatcherGlib") || !HoldTheLockOutsideThePoll())
        return nullptr;
    std::unique_ptr<TickThread> thread(new TickThread(std::move(tick)));
    if (!thread->timerFd_ || !thread->stopFd_) return nullptr;
    return thread;
}

TickThread::TickThread(std::function<void()> tick)
    : tick_(std::move(tick)),
      timerFd_(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)),
      stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!timerFd_ || !stopFd_) return;
    // Signals stay with the main thread, which handles them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TickThread::~TickThread() {
    // The main thread holds the lock here; a tick waiting for it must see
    // the stop once it gets it.
    stopping_ = true;
    const std::uint64_t one = 1;
    if (stopFd_) (void)!::write(stopFd_.Get(), &one, sizeof one);
    MainLoopLock().unlock();
    if (thread_.joinable()) thread_.join();
    MainLoopLock().lock();
}

void TickThread::Arm(int msec) {
    if (!timerFd_) return;
    itimerspec when{};
    when.it_value = TimerfdValue(std::chrono::milliseconds(msec));
    timerfd_settime(timerFd_.Get(), 0, &when, nullptr);
}

void TickThread::Run() {
    if (!timerFd_ || !stopFd_) return;
    for (;;) {
        pollfd fds[2] = {{timerFd_.Get(), POLLIN, 0}, {stopFd_.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        std::uint64_t expirations = 0;
        // Nothing to read: the main thread re-armed it after the poll woke.
        if (::read(timerFd_.Get(), &expirations, sizeof expirations) != sizeof expirations) continue;
        const std::lock_guard lock(MainLoopLock());
        if (stopping_) return;
        tick_();
    }
}
