#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace brevlane {

// The items still to do in one parallel step (folders to read, say), shared by its threads.
// A thread takes an item under the lock, works on it without the lock, and gives back, under
// the lock again, the items it found; the item given last is taken first, so a walk of a tree
// runs roughly depth first. The step is over when nothing is left and no item is in hand, or
// once it is stopped: by `stop`, by the cancel flag, or by an item whose turn did not finish
// (a throw), since the step's result could not be whole then.
//
// The lock is the step's own: callers keep the rest of their shared state under it too.
// Every member but `stop` expects it held.
template <class Item> class SharedWork {
public:
    // One item in hand. Its end, however it comes, gives the turn back under the lock, and
    // stops the step unless `finished` was called.
    class Turn {
    public:
        Turn(SharedWork& work, std::unique_lock<std::mutex>& lock, Item taken)
            : item(std::move(taken)), work_(work), lock_(lock) {
            ++work_.active_;
        }
        ~Turn() {
            if (!lock_.owns_lock()) lock_.lock();
            --work_.active_;
            if (!finished_) work_.stopped_ = true;
            work_.changed_.notify_all();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        void finished() { finished_ = true; }

        Item item;

    private:
        SharedWork& work_;
        std::unique_lock<std::mutex>& lock_;
        bool finished_ = false;
    };

    // `cancel` (none by default) turned true ends the step before the next item.
    explicit SharedWork(Item first, const std::atomic<bool>* cancel = nullptr) : cancel_(cancel) {
        pending_.push_back(std::move(first));
    }

    std::mutex& mutex() { return mutex_; }

    // Waits for an item; nothing once the step is over.
    std::optional<Turn> take(std::unique_lock<std::mutex>& lock) {
        changed_.wait(lock, [&] { return stopped_ || !pending_.empty() || active_ == 0; });
        if (cancel_ != nullptr && cancel_->load()) {
            // Asked to stop: what is done so far is all there is.
            stopped_ = true;
            changed_.notify_all();
        }
        if (stopped_ || pending_.empty()) return std::nullopt;
        Item item = std::move(pending_.back());
        pending_.pop_back();
        return std::optional<Turn>(std::in_place, *this, lock, std::move(item));
    }

    void give(Item item) { pending_.push_back(std::move(item)); }

    // Ends the step for every thread; takes the lock itself.
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Item> pending_;
    unsigned active_ = 0;
    bool stopped_ = false;
};

} // namespace brevlane
