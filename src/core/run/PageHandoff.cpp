#include "core/run/PageHandoff.h"

#include <chrono>
#include <utility>

namespace brevlane {

namespace {

// How long a thread looks again for what it waits for before it sleeps: longer than the walk
// takes from one page to the next, far shorter than a run.
constexpr auto lookingFor = std::chrono::milliseconds(20);

// Whether `ready` came true while looking again for a while.
template <typename Ready> bool lookAgain(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + lookingFor;
    for (int tries = 0;; ++tries) {
        if (ready()) return true;
        if (tries % 64 == 63 && std::chrono::steady_clock::now() > until) return false;
    }
}

} // namespace

void PageHandoff::give(std::unique_ptr<PendingFile> file) {
    file_ = std::move(file);
    state_.store(State::Given);
    // One helper is enough; none is woken while one looks.
    if (sleepers_.load() > 0 && lookers_.load() == 0) {
        // Taken and let go, so that a sleeper between looking and sleeping hears it.
        { const std::lock_guard lock(mutex_); }
        given_.notify_one();
    }
    room_.wake();
}

bool PageHandoff::placeGiven() {
    State given = State::Given;
    if (closed_.load() || !state_.compare_exchange_strong(given, State::Placing)) return false;
    // An exception here gives the page back, for the walk to put in place itself.
    struct Back {
        PageHandoff& handoff;
        bool done = false;
        ~Back() {
            if (!done) handoff.finished({}, false);
        }
    } back{*this};
    auto placed = fs_.putInPlace(*file_);
    back.done = true;
    finished(std::move(placed), true);
    return true;
}

void PageHandoff::finished(std::expected<void, Failure> placed, bool done) {
    if (done) placed_ = std::move(placed);
    state_.store(done ? State::Placed : State::Given);
    if (walkAsleep_.load()) {
        { const std::lock_guard lock(mutex_); }
        handled_.notify_one();
    }
}

bool PageHandoff::waitForPage() {
    const auto ready = [&] { return closed_.load() || state_.load() == State::Given; };
    // One helper looks again; the others sleep.
    int none = 0;
    if (lookers_.compare_exchange_strong(none, 1)) {
        const bool found = lookAgain(ready);
        std::unique_lock lock(mutex_);
        ++sleepers_;
        lookers_.store(0);
        if (!found) given_.wait(lock, ready);
        --sleepers_;
        return !closed_.load();
    }
    std::unique_lock lock(mutex_);
    ++sleepers_;
    given_.wait(lock, ready);
    --sleepers_;
    return !closed_.load();
}

std::expected<void, Failure> PageHandoff::outcome() {
    std::expected<void, Failure> placed;
    while (true) {
        State given = State::Given;
        if (state_.compare_exchange_strong(given, State::Placing)) {
            placed = fs_.putInPlace(*file_);
            break;
        }
        if (given == State::Placed) {
            placed = std::move(placed_);
            break;
        }
        // Being put in place on a helper (which gives it back should it fail).
        const auto ready = [&] { return state_.load() != State::Placing; };
        if (!lookAgain(ready)) {
            std::unique_lock lock(mutex_);
            walkAsleep_.store(true);
            handled_.wait(lock, ready);
            walkAsleep_.store(false);
        }
    }
    state_.store(State::Empty);
    file_.reset();
    return placed;
}

void PageHandoff::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_.store(true);
    }
    given_.notify_all();
}

} // namespace brevlane
