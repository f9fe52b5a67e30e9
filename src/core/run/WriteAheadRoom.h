#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace brevlane {

// How many pages may wait beside their targets at once, each holding descriptors until its
// rename: taken by the threads that write pages ahead, given back as pages are put in place.
class WriteAheadRoom {
public:
    explicit WriteAheadRoom(std::size_t pages)
        : left_(pages), wakeAt_(std::clamp<std::size_t>(pages / 8, 1, 64)) {}

    // Room for one more page, if there is some now.
    bool tryTake();
    // Room for one more page, waited for; none once closed. A waiting thread wakes when
    // several pages' room has come back, not at each one.
    bool take();
    // The same, or back at once when `elsewhere` holds (checked as `wake` asks): the thread
    // has more pressing work than writing ahead.
    enum class Wait { Taken, Closed, Elsewhere };
    Wait takeUnless(const std::function<bool()>& elsewhere);
    // Waiting threads look at what they wait for again.
    void wake();
    void giveBack();
    // No more pages are written ahead: the system ran short, or the run is ending.
    void close();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t left_;
    const std::size_t wakeAt_;
    bool closed_ = false;
};

} // namespace brevlane
