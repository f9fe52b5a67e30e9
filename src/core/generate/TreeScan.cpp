#include "core/generate/TreeScan.h"

#include "core/generate/HelperThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace brevlane {

namespace {

constexpr std::uint32_t noFolder = TreeScan::noParent;

constexpr std::uint32_t noFailure = TreeScan::noFailure;

// What a folder's size depends on, in listing order: its subfolders and its unreadable
// entries. Plain files only add up, so they need no place in the order.
struct Step {
    std::uint32_t child = noFolder;
    std::uint32_t failure = noFailure; // an entry whose metadata could not be read
};

struct Node {
    std::uint32_t parent = noFolder;
    std::string name; // the whole path for the root
    std::uint32_t readFailure = noFailure;
    std::uint64_t ownBytes = 0;
    std::vector<Step> steps;
};

class Scan {
public:
    Scan(FileSystem& fs, const std::string& root, const TreeScan::OnRead& onRead,
         const std::atomic<bool>* cancel, const TreeScan::Filter& filter)
        : fs_(fs), onRead_(onRead), filter_(filter), cancel_(cancel) {
        nodes_.push_back(Node{noFolder, root, noFailure, 0, {}});
        pending_.push_back(0);
    }

    // Takes folders until every folder is read; several threads may work at once.
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopped_ || !pending_.empty() || active_ == 0; });
            if (cancel_ != nullptr && cancel_->load()) {
                // Asked to stop: what is read so far is all there is.
                stopped_ = true;
                changed_.notify_all();
            }
            if (stopped_ || pending_.empty()) return;
            const std::uint32_t index = pending_.back();
            pending_.pop_back();
            // Whatever way this folder's turn ends, the others stop waiting for it; a throw
            // stops the scan, since its totals could not be whole.
            struct Active {
                Scan& scan;
                bool done = false;
                explicit Active(Scan& s) : scan(s) { ++scan.active_; }
                ~Active() {
                    --scan.active_;
                    if (!done) scan.stopped_ = true;
                    scan.changed_.notify_all();
                }
            } active(*this);
            std::string path = pathOf(index);
            lock.unlock();
            struct Relock {
                std::unique_lock<std::mutex>& lock;
                ~Relock() {
                    if (!lock.owns_lock()) lock.lock();
                }
            } relock{lock};
            Read result = read(index, path);
            lock.lock();
            settle(index, std::move(result));
            active.done = true;
        }
    }

    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    TreeScan::Result totals() {
        TreeScan::Result result;
        result.failures = std::move(failures_);
        result.folders.reserve(nodes_.size());
        for (Node& node : nodes_)
            result.folders.push_back(
                TreeScan::Folder{node.parent, std::move(node.name), node.ownBytes, noFailure});
        // A folder's subfolders come after it, so counting from the back finds them done.
        for (std::size_t i = nodes_.size(); i-- > 0;) {
            TreeScan::Folder& folder = result.folders[i];
            folder.failure = nodes_[i].readFailure;
            for (const Step& step : nodes_[i].steps) {
                if (folder.failure != noFailure) break;
                if (step.failure != noFailure) {
                    folder.failure = step.failure;
                } else if (const TreeScan::Folder& child = result.folders[step.child];
                           child.failure != noFailure) {
                    folder.failure = child.failure;
                } else {
                    folder.bytes += child.bytes;
                }
            }
            std::vector<Step>().swap(nodes_[i].steps);
        }
        return result;
    }

private:
    // Built when needed rather than kept: a deep tree would hold the square of its depth.
    std::string pathOf(std::uint32_t index) const {
        std::vector<const std::string*> names;
        for (std::uint32_t at = index; at != noFolder; at = nodes_[at].parent)
            names.push_back(&nodes_[at].name);
        std::string path = *names.back();
        for (std::size_t i = names.size() - 1; i-- > 0;) {
            path += *names[i];
            path += '/';
        }
        return path;
    }

    // One folder as read, before its subfolders have nodes of their own; its steps' and its
    // own failure numbers count in `failures`.
    struct Read {
        Node node;
        std::vector<std::string> subfolders; // one for each step without a failure
        std::vector<Failure> failures;
    };

    Read read(std::uint32_t index, const std::string& path) {
        Read result;
        auto entries = fs_.readFolder(path);
        if (!entries) {
            result.node.readFailure = 0;
            result.failures.push_back(duringStep(FailedStep::ReadFolder, entries.error()));
            return result;
        }
        if (onRead_) onRead_(index, path, *entries);
        if (filter_) filter_(path, *entries);
        for (const Entry& entry : *entries) {
            if (entry.unreadable) {
                result.node.steps.push_back(
                    Step{noFolder, static_cast<std::uint32_t>(result.failures.size())});
                result.failures.push_back(unreadableFailure(path, entry));
            } else if (entry.isRealFile()) {
                result.node.ownBytes += entry.size;
            } else if (entry.isRealFolder()) {
                result.subfolders.push_back(entry.name);
                result.node.steps.push_back(Step{});
            }
        }
        return result;
    }

    // Under the lock: the subfolders become nodes of their own and wait to be read.
    void settle(std::uint32_t index, Read read) {
        Node& result = read.node;
        const auto firstFailure = static_cast<std::uint32_t>(failures_.size());
        for (Failure& failure : read.failures)
            failures_.push_back(std::move(failure));
        if (result.readFailure != noFailure) result.readFailure += firstFailure;
        std::size_t next = 0;
        std::vector<std::uint32_t> children;
        for (Step& step : result.steps) {
            if (step.failure != noFailure) {
                step.failure += firstFailure;
                continue;
            }
            step.child = static_cast<std::uint32_t>(nodes_.size());
            children.push_back(step.child);
            nodes_.push_back(Node{index, std::move(read.subfolders[next++]), noFailure, 0, {}});
        }
        // The first subfolder is taken first, so the scan runs roughly in walk order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending_.push_back(*it);
        Node& node = nodes_[index];
        node.readFailure = result.readFailure;
        node.ownBytes = result.ownBytes;
        node.steps = std::move(result.steps);
        node.steps.shrink_to_fit();
    }

    FileSystem& fs_;
    const TreeScan::OnRead& onRead_;
    const TreeScan::Filter& filter_;
    const std::atomic<bool>* cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Node> nodes_;
    std::vector<Failure> failures_;
    std::vector<std::uint32_t> pending_;
    unsigned active_ = 0;
    bool stopped_ = false;
};

} // namespace

TreeScan::Result TreeScan::run(FileSystem& fs, const std::string& root, unsigned jobs,
                               const OnRead& onRead, const std::atomic<bool>* cancel,
                               const Filter& filter) {
    Scan scan(fs, root, onRead, cancel, filter);
    HelperThreads helpers(
        jobs > 1 ? jobs - 1 : 0, [&scan] { scan.work(); }, [&scan] { scan.stop(); });
    scan.work();
    helpers.finish();
    return scan.totals();
}

} // namespace brevlane
