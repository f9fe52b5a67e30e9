#include "core/run/OrderedWalk.h"

#include "core/platform/PathFromNames.h"
#include "core/platform/HelperThreads.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace brevlane {

namespace {

// A folder's place in the tree: its name and its parent's. Paths are built when needed rather
// than kept, so a deep tree does not hold the square of its depth.
struct FolderName {
    std::string name; // the whole start path (ending with "/") for the start folder
    std::shared_ptr<FolderName> parent;

    FolderName(std::string folderName, std::shared_ptr<FolderName> parentName)
        : name(std::move(folderName)), parent(std::move(parentName)) {}
    FolderName(const FolderName&) = delete;
    FolderName& operator=(const FolderName&) = delete;
    // The last owner of a deep chain lets go of it one parent at a time: one destructor
    // calling the next would use a stack frame per level.
    ~FolderName() {
        std::shared_ptr<FolderName> next = std::move(parent);
        while (next && next.use_count() == 1)
            next = std::move(next->parent);
    }
};

std::string pathOf(const FolderName& folder) {
    std::vector<const std::string*> names;
    const FolderName* at = &folder;
    for (; at->parent != nullptr; at = at->parent.get())
        names.push_back(&at->name);
    return pathFromNames(at->name, names);
}

enum class State { Waiting, Preparing, Prepared };

struct Known {
    std::shared_ptr<FolderName> name;
    State state = State::Waiting;
    PreparedFolder prepared{std::vector<std::string>{}, std::string{}};
    std::size_t pageBytes = 0; // counted ahead while it waits for its commit
};

class Walk {
public:
    Walk(const OrderedWalk::Prepare& prepare, std::size_t folderLimit, std::size_t byteLimit)
        : prepare_(prepare), folderLimit_(folderLimit), byteLimit_(byteLimit) {}

    // Every folder the walk knows of and has not committed, in walk order. A folder's
    // subfolders go right after it once it is prepared: nothing else can stand between a
    // folder and its subfolders, since what lies there is the folder's own subtree.
    std::list<Known> order;
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;

    // A helper thread: prepares the first waiting folder while the walk is not too far ahead.
    void help() {
        std::unique_lock lock(mutex);
        while (true) {
            std::list<Known>::iterator task;
            changed.wait(lock, [&] { return stopped || nextTask(task); });
            if (stopped) return;
            prepareLocked(lock, task);
        }
    }

    // Prepares `task` with the lock released; on return it is prepared, its subfolders known.
    void prepareLocked(std::unique_lock<std::mutex>& lock, std::list<Known>::iterator task) {
        task->state = State::Preparing;
        ++foldersAhead_;
        const auto name = task->name;
        lock.unlock();
        // A prepare that throws leaves the walk stopped, so no thread waits for this folder.
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            Walk& walk;
            bool done = false;
            ~Relock() {
                if (done) return;
                lock.lock();
                walk.stopped = true;
                walk.changed.notify_all();
            }
        } relock{lock, *this};
        PreparedFolder prepared = prepare_(pathOf(*name));
        lock.lock();
        relock.done = true;
        if (prepared.subfolders) {
            const auto next = std::next(task);
            for (std::string& subfolder : *prepared.subfolders)
                order.insert(next, Known{std::make_shared<FolderName>(std::move(subfolder), name),
                                         State::Waiting});
            prepared.subfolders->clear();
        }
        task->pageBytes = prepared.page ? prepared.page->size() : 0;
        bytesAhead_ += task->pageBytes;
        task->prepared = std::move(prepared);
        task->state = State::Prepared;
        changed.notify_all();
    }

    // Forgets the committed first folder.
    void stop() {
        const std::lock_guard lock(mutex);
        stopped = true;
        changed.notify_all();
    }

    void dropFirst() {
        const Known& first = order.front();
        bytesAhead_ -= first.pageBytes;
        --foldersAhead_;
        order.pop_front();
        changed.notify_all();
    }

    // The first waiting folder, unless preparing has run as far ahead as it may.
    bool nextTask(std::list<Known>::iterator& task) {
        if (foldersAhead_ >= folderLimit_ || bytesAhead_ >= byteLimit_) return false;
        // Those before the first waiting folder are being prepared or wait for their commit,
        // so this looks at no more than the limit.
        for (auto it = order.begin(); it != order.end(); ++it) {
            if (it->state == State::Waiting) {
                task = it;
                return true;
            }
        }
        return false;
    }

private:
    const OrderedWalk::Prepare& prepare_;
    std::size_t folderLimit_;
    std::size_t byteLimit_;
    std::size_t foldersAhead_ = 0; // being prepared, or prepared and not committed
    std::size_t bytesAhead_ = 0;   // of their pages
};

} // namespace

OrderedWalk::OrderedWalk(unsigned jobs, Prepare prepare, Commit commit)
    : aheadFolders(2 * std::size_t{jobs == 0 ? 1 : jobs} + 2), jobs_(jobs == 0 ? 1 : jobs),
      prepare_(std::move(prepare)), commit_(std::move(commit)) {}

WalkStatus OrderedWalk::run(const std::string& start) {
    Walk walk(prepare_, aheadFolders, aheadBytes);
    walk.order.push_back(Known{std::make_shared<FolderName>(start, nullptr), State::Waiting});

    HelperThreads helpers(
        jobs_ - 1, [&walk] { walk.help(); }, [&walk] { walk.stop(); });
    WalkStatus status = WalkStatus::GoOn;
    std::unique_lock lock(walk.mutex);
    while (!walk.order.empty() && !walk.stopped) {
        const auto first = walk.order.begin();
        if (first->state != State::Prepared) {
            // While a helper prepares the next folder to commit, this thread prepares one
            // after it rather than wait.
            auto task = first;
            if (first->state == State::Preparing)
                walk.changed.wait(lock, [&] {
                    return walk.stopped || first->state == State::Prepared || walk.nextTask(task);
                });
            if (walk.stopped) break;
            if (first->state != State::Prepared) {
                walk.prepareLocked(lock, task);
                continue;
            }
        }
        PreparedFolder prepared = std::move(first->prepared);
        const auto name = first->name;
        lock.unlock();
        status = commit_(pathOf(*name), prepared);
        lock.lock();
        first->prepared = std::move(prepared);
        walk.dropFirst();
        if (status != WalkStatus::GoOn) break;
    }
    lock.unlock();
    // A helper that failed stopped the walk; its exception is this walk's.
    helpers.finish();
    return status;
}

} // namespace brevlane
