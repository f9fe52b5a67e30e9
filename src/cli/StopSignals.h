#pragma once

#include "core/platform/FileDescriptor.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace brevlane {

// Turns SIGINT, SIGTERM and SIGHUP into a stop of the run in hand, so that it ends after its
// current page and takes back the pages it wrote ahead, instead of leaving their temporary files
// in the tree. Made before any other thread, which inherits the blocked signals.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>* stopAsked() const { return &stopAsked_; }
    // After the stopped run is cleaned up: ends the process by the signal that asked for the
    // stop, as it would have ended without this object, so callers see the same status.
    [[noreturn]] void endBySignal();

private:
    void stopWaiting();

    sigset_t signals_{};
    sigset_t before_{};
    std::atomic<bool> stopAsked_ = false;
    std::atomic<int> signal_ = 0;
    FileDescriptor signalFd_;
    FileDescriptor wake_; // tells the waiter the run is over
    std::thread waiter_;
};

} // namespace brevlane
