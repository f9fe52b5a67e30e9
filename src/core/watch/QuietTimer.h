#pragma once

#include <chrono>
#include <optional>

namespace brevlane {

// When a burst of changes is written. Changes are gathered until the tree has been quiet for
// the quiet time (`--settle`), so each page is written once per burst; a tree that never goes quiet (a log
// appended to every few milliseconds) is still written at least once per `longest`, counted
// from the burst's first change. Time is passed in, so tests drive it by hand.
class QuietTimer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::milliseconds;

    QuietTimer(Duration quiet, Duration longest) : quiet_(quiet), longest_(longest) {}

    // The longest wait for a quiet time: ten quiet times, at least two seconds.
    static Duration longestFor(Duration quiet);

    // A change arrived at `now`.
    void changed(TimePoint now);
    // Whether changes are waiting to be written.
    bool pending() const { return first_.has_value(); }
    // Whether the waiting changes are to be written at `now`.
    bool due(TimePoint now) const;
    // How long from `now` until they are due (zero when they are); nothing when none wait.
    std::optional<Duration> waitFrom(TimePoint now) const;
    // The waiting changes were written.
    void written() { first_.reset(); }

private:
    TimePoint dueAt() const;

    Duration quiet_;
    Duration longest_;
    std::optional<TimePoint> first_;
    TimePoint last_{};
};

} // namespace brevlane
