#include "cli/StopSignals.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace brevlane {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals_, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    signalFd_ = FileDescriptor(::signalfd(-1, &signals_, SFD_CLOEXEC));
    wake_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!signalFd_.valid() || !wake_.valid()) return; // the signals then end the program later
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
}

void StopSignals::stopWaiting() {
    if (!waiter_.joinable()) return;
    const std::uint64_t one = 1;
    (void)::write(wake_.get(), &one, sizeof one);
    waiter_.join();
}

StopSignals::~StopSignals() {
    stopWaiting();
    // A signal that came after the run ended still ends the program as before.
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void StopSignals::endBySignal() {
    stopWaiting();
    const int signal = signal_ != 0 ? signal_.load() : SIGTERM;
    std::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace brevlane
