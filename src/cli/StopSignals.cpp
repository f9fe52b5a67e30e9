#include "cli/StopSignals.h"

#include <ctime>
#include <pthread.h>

namespace brevlane {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals_, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals_, &before_);
    waiter_ = std::jthread([this](std::stop_token stop) {
        const timespec wait{0, 100'000'000};
        while (!stop.stop_requested()) {
            const int signal = ::sigtimedwait(&signals_, nullptr, &wait);
            if (signal > 0) {
                signal_ = signal;
                stopAsked_ = true;
                return;
            }
        }
    });
}

StopSignals::~StopSignals() {
    waiter_.request_stop();
    waiter_.join();
    // A signal that came after the run ended still ends the program as before.
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

void StopSignals::endBySignal() {
    waiter_.request_stop();
    waiter_.join();
    const int signal = signal_ != 0 ? signal_.load() : SIGTERM;
    std::signal(signal, SIG_DFL);
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    std::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace brevlane
