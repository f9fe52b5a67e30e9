#pragma once

#include "core/platform/FileDescriptor.h"

#include <atomic>
#include <csignal>
#include <thread>

namespace brevlane {

// Turns SIGINT, SIGTERM and SIGHUP into a stop of the run in hand, so that it ends after its
// current page and takes back the pages it wrote ahead, instead of leaving their temporary files
// in the tree. A signal the program was started with ignored or blocked is left as it was.
// Made before any other thread, which inherits the blocked signals.
class StopSignals {
public:
    StopSignals();
    ~StopSignals() { release(); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Null where the signals could not be taken over: they then end the program as before.
    const std::atomic<bool>* stopAsked() const { return waiter_.joinable() ? &stopAsked_ : nullptr; }

    // After the run: the signals act as before again. When one came during the run, the
    // program ends by it, as it would have without this object, so callers see the same status.
    void endRun();

private:
    void release();

    sigset_t signals_{};
    sigset_t before_{};
    std::atomic<bool> stopAsked_ = false;
    std::atomic<int> signal_ = 0;
    FileDescriptor signalFd_;
    FileDescriptor wake_; // tells the waiter the run is over
    std::thread waiter_;
    bool released_ = false;
};

} // namespace brevlane
