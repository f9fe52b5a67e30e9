/*
 * Counts free places under one mutex; threads sleep until enough come back, the room closes for
 * good or `elsewhere` holds.
 */
#include "core/run/WriteAheadRoom.h"

namespace brevlane {

bool WriteAheadRoom::tryTake() {
    const std::lock_guard lock(mutex_);
    if (closed_ || left_ == 0) return false;
    --left_;
    return true;
}

bool WriteAheadRoom::take() {
    return takeUnless([] { return false; }) == Wait::Taken;
}

WriteAheadRoom::Wait WriteAheadRoom::takeUnless(const std::function<bool()>& elsewhere) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || left_ > 0 || elsewhere(); });
    if (closed_) return Wait::Closed;
    // Only `elsewhere` can have ended the wait here; a free place is taken even when it holds.
    if (left_ == 0) return Wait::Elsewhere;
    --left_;
    return Wait::Taken;
}

void WriteAheadRoom::wake() {
    {
        // A thread between looking and waiting holds the lock: it hears this once it waits.
        const std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

void WriteAheadRoom::giveBack() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // Equality gives one wake-up per climb: with 80 pages, `wakeAt_` is 80 / 8 = 10, so the
        // tenth free place wakes the waiters.
        wake = ++left_ == wakeAt_;
    }
    if (wake) changed_.notify_all();
}

void WriteAheadRoom::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

} // namespace brevlane
