#include "core/tree/TreeScan.h"

#include "core/platform/HelperThreads.h"
#include "core/platform/PathFromNames.h"
#include "core/platform/SharedWork.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

namespace brevlane {

namespace {

constexpr std::uint32_t noFolder = TreeScan::noParent;

constexpr std::uint32_t noFailure = TreeScan::noFailure;

constexpr std::size_t heldFolderLimit = TreeScan::heldFolderLimit;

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
    std::int64_t ownNewest = TreeScan::noTime; // of what it lists but its subfolders
    std::vector<Step> steps;
    FolderEntries entries; // kept from the read until the subtree is finished, if asked for
    // The folder open from its read until its subtree is finished: its subfolders are
    // reached from it, and its page written into it.
    std::unique_ptr<HeldFolder> held;
    std::uint32_t waiting = 0; // subfolders not finished yet
    // Once finished: the size, or the first failure met adding it up.
    std::uint64_t bytes = 0;
    std::uint32_t failure = noFailure;
    std::int64_t newest = TreeScan::noTime;
};

class Scan {
public:
    Scan(FileSystem& fs, const std::string& root, const TreeScan::Options& options)
        : fs_(fs), onFinished_(options.onFinished), beforeRead_(options.beforeRead),
          filter_(options.filter), pastUnreadable_(options.pastUnreadable),
          ownFiles_(options.ownFiles), work_(0, options.cancel) {
        Node top;
        top.name = root;
        nodes_.push_back(std::move(top));
    }

    // Takes folders until every folder is read; several threads may work at once.
    void work() {
        std::unique_lock lock(work_.mutex());
        while (auto turn = work_.take(lock)) {
            const std::uint32_t index = turn->item;
            std::string path = pathOf(index);
            // Open until this folder is finished, which waits for this read.
            const std::uint32_t parent = nodes_[index].parent;
            const HeldFolder* above = parent == noFolder ? nullptr : nodes_[parent].held.get();
            // However deep the tree, a bounded number of folders is held; the others are
            // reached by their paths, as the file system keeps a few open for that.
            const bool mayHold = held_ < heldFolderLimit;
            if (mayHold) ++held_;
            lock.unlock();
            Read result = read(path, above);
            if (!mayHold) result.node.held.reset();
            lock.lock();
            if (mayHold && !result.node.held) --held_;
            if (place(index, std::move(result))) finish(lock, index);
            turn->finished();
        }
    }

    void stop() { work_.stop(); }

    TreeScan::Result totals() {
        TreeScan::Result result;
        result.failures = std::move(failures_);
        result.folders.reserve(nodes_.size());
        for (Node& node : nodes_)
            result.folders.push_back(TreeScan::Folder{node.parent, std::move(node.name), node.bytes,
                                                      node.failure, node.readFailure != noFailure,
                                                      node.newest});
        return result;
    }

private:
    // Built when needed rather than kept: a deep tree would hold the square of its depth.
    std::string pathOf(std::uint32_t index) const {
        std::vector<const std::string*> names;
        std::uint32_t at = index;
        for (; nodes_[at].parent != noFolder; at = nodes_[at].parent)
            names.push_back(&nodes_[at].name);
        return pathFromNames(nodes_[at].name, names);
    }

    // One folder as read, before its subfolders have nodes of their own; its steps' and its
    // own failure numbers count in `failures`.
    struct Read {
        Node node;
        std::vector<std::string> subfolders; // one for each step without a failure
        std::vector<Failure> failures;
    };

    Read read(const std::string& path, const HeldFolder* above) {
        Read result;
        if (beforeRead_) beforeRead_(path);
        auto listing = fs_.readAndHold(path, above);
        if (!listing) {
            result.node.readFailure = 0;
            result.failures.push_back(duringStep(FailedStep::ReadFolder, listing.error()));
            return result;
        }
        result.node.held = std::move(listing->folder);
        FolderEntries* entries = &listing->entries;
        if (filter_) filter_(path, *entries);
        for (const Entry& entry : *entries) {
            if (entry.isDescribed() && !entry.isRealFolder() &&
                std::ranges::find(ownFiles_, entry.name) == ownFiles_.end())
                result.node.ownNewest = std::max(result.node.ownNewest, entry.modified);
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
        if (onFinished_) result.node.entries = std::move(*entries);
        return result;
    }

    // Under the lock: the subfolders become nodes of their own and wait to be read. True when
    // the folder has none to wait for.
    bool place(std::uint32_t index, Read read) {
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
            Node child;
            child.parent = index;
            child.name = std::move(read.subfolders[next++]);
            nodes_.push_back(std::move(child));
        }
        // The first subfolder is taken first, so the scan runs roughly in walk order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            work_.give(*it);
        Node& node = nodes_[index];
        node.readFailure = result.readFailure;
        node.ownBytes = result.ownBytes;
        node.ownNewest = result.ownNewest;
        node.steps = std::move(result.steps);
        node.steps.shrink_to_fit();
        node.entries = std::move(result.entries);
        node.held = std::move(result.held);
        node.waiting = static_cast<std::uint32_t>(children.size());
        return children.empty();
    }

    // Under the lock: totals a folder whose subfolders are all finished, and then each folder
    // above it that waited for it last. The lock is let go while the callback works.
    void finish(std::unique_lock<std::mutex>& lock, std::uint32_t index) {
        while (true) {
            Node& node = nodes_[index];
            std::uint32_t failure = node.readFailure;
            std::uint64_t bytes = node.ownBytes;
            std::int64_t newest = node.ownNewest;
            std::vector<std::expected<std::uint64_t, Failure>> sizes;
            std::vector<std::int64_t> times;
            for (const Step& step : node.steps) {
                if (step.failure != noFailure) {
                    if (failure == noFailure && !pastUnreadable_) failure = step.failure;
                    continue;
                }
                const Node& child = nodes_[step.child];
                newest = std::max(newest, child.newest);
                if (onFinished_) {
                    if (child.failure != noFailure)
                        sizes.emplace_back(std::unexpect, failures_[child.failure]);
                    else
                        sizes.emplace_back(child.bytes);
                    times.push_back(child.newest);
                }
                if (failure != noFailure) continue;
                if (child.failure == noFailure)
                    bytes += child.bytes;
                else if (!pastUnreadable_)
                    failure = child.failure;
            }
            std::vector<Step>().swap(node.steps);
            std::unique_ptr<HeldFolder> held = std::move(node.held);
            if (held) --held_;
            if (onFinished_ && node.readFailure == noFailure) {
                FolderEntries entries = std::move(node.entries);
                const std::string path = pathOf(index);
                lock.unlock();
                const std::uint64_t added =
                    onFinished_(TreeScan::Finished{index, path, entries, sizes, times, held});
                held.reset(); // closed outside the lock
                lock.lock();
                bytes += added;
            }
            node.bytes = bytes;
            node.failure = failure;
            node.newest = newest;
            const std::uint32_t parent = node.parent;
            if (parent == noFolder || --nodes_[parent].waiting > 0) return;
            index = parent;
        }
    }

    FileSystem& fs_;
    const TreeScan::OnFinished& onFinished_;
    const TreeScan::BeforeRead& beforeRead_;
    const TreeScan::Filter& filter_;
    const bool pastUnreadable_;
    const std::vector<std::string> ownFiles_;
    std::deque<Node> nodes_;
    std::vector<Failure> failures_;
    std::size_t held_ = 0;           // folders held open now
    SharedWork<std::uint32_t> work_; // its lock guards everything above too
};

} // namespace

TreeScan::Result TreeScan::run(FileSystem& fs, const std::string& root) {
    return run(fs, root, Options{});
}

TreeScan::Result TreeScan::run(FileSystem& fs, const std::string& root, const Options& options) {
    const unsigned jobs = options.jobs;
    Scan scan(fs, root, options);
    HelperThreads helpers(
        jobs > 1 ? jobs - 1 : 0, [&scan] { scan.work(); }, [&scan] { scan.stop(); });
    scan.work();
    helpers.finish();
    return scan.totals();
}

} // namespace brevlane
