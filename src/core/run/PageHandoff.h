#pragma once

#include "core/platform/Failure.h"
#include "core/platform/FileSystem.h"
#include "core/run/WriteAheadRoom.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>

namespace brevlane {

// One page written beside its target, left to a helper thread to put in place while the walk's
// thread does the next folder. The walk asks for the outcome when it must tell it, and puts the
// page in place itself when no helper has begun to: it never waits on a thread busy elsewhere.
// Helpers waiting for write-ahead room in `room` hear of a page given, as renames come first.
// A page comes every few microseconds during a walk, sooner than a sleeping thread wakes: one
// helper at a time, and the walk, wait for it by looking again for a while before sleeping.
class PageHandoff {
public:
    PageHandoff(FileSystem& fs, WriteAheadRoom& room) : fs_(fs), room_(room) {}
    PageHandoff(const PageHandoff&) = delete;
    PageHandoff& operator=(const PageHandoff&) = delete;

    // One page at a time: the outcome of the one before is taken first.
    void give(std::unique_ptr<PendingFile> file);
    // On a helper: puts the page given in place, when one waits for it. Whether it did.
    bool placeGiven();
    bool waiting() const { return state_.load() == State::Given && !closed_.load(); }
    // On a helper: waits for a page to be given; false once closed.
    bool waitForPage();
    // The outcome of the page given, put in place here when no helper has begun.
    std::expected<void, Failure> outcome();
    // No helper takes a page from now on.
    void close();

private:
    enum class State : std::uint8_t { Empty, Given, Placing, Placed };
    void finished(std::expected<void, Failure> placed, bool done);

    FileSystem& fs_;
    WriteAheadRoom& room_;
    std::atomic<State> state_ = State::Empty;
    std::atomic<bool> closed_ = false;
    std::atomic<int> lookers_ = 0;  // helpers looking again for a page
    std::atomic<int> sleepers_ = 0; // helpers asleep until a page is given
    std::atomic<bool> walkAsleep_ = false;
    std::unique_ptr<PendingFile> file_; // dropped unplaced (the run ending), it is removed
    std::expected<void, Failure> placed_;
    std::mutex mutex_;
    std::condition_variable given_;   // helpers wait here
    std::condition_variable handled_; // the walk waits here
};

} // namespace brevlane
