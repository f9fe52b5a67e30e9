#include "core/run/WriteAheadRoom.h"

namespace brevlane {

bool WriteAheadRoom::tryTake() {
    const std::lock_guard lock(mutex_);
    if (closed_ || left_ == 0) return false;
    --left_;
    return true;
}

bool WriteAheadRoom::take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closed_ || left_ > 0; });
    if (closed_) return false;
    --left_;
    return true;
}

void WriteAheadRoom::giveBack() {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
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
