#include "cli/StopSignals.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace brevlane {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigset_t blocked;
    sigemptyset(&blocked);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    bool any = false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // `nohup`, or a shell's background job, starts the program with the signal ignored.
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL ||
            sigismember(&blocked, signal) == 1)
            continue;
        sigaddset(&signals_, signal);
        any = true;
    }
    released_ = true;
    if (!any) return;
    ::pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    released_ = false;
    signalFd_ = FileDescriptor(::signalfd(-1, &signals_, SFD_CLOEXEC));
    wake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!signalFd_.valid() || !wake_.valid()) {
        release(); // the signals end the program as before
        return;
    }
    try {
        waiter_ = std::thread([this] {
            pollfd waiting[] = {{signalFd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
            while (::poll(waiting, 2, -1) < 0 && errno == EINTR) {
            }
            if ((waiting[0].revents & POLLIN) == 0) return;
            signalfd_siginfo info{};
            if (::read(signalFd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                signal_ = static_cast<int>(info.ssi_signo);
                stopAsked_ = true;
            }
        });
    } catch (const std::system_error&) {
        release(); // no thread to spare: the signals end the program as before
    }
}

void StopSignals::release() {
    if (released_) return;
    released_ = true;
    if (waiter_.joinable()) {
        const std::uint64_t one = 1;
        (void)::write(wake_.get(), &one, sizeof one);
        waiter_.join();
    }
    // A signal still pending acts once unblocked, by its usual action.
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void StopSignals::endRun() {
    const bool wasWaiting = waiter_.joinable();
    release();
    if (!wasWaiting || !stopAsked_) return;
    const int signal = signal_.load();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace brevlane
