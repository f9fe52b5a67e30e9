#include "core/generate/RunListings.h"

#include "core/generate/TreeScan.h"

#include <algorithm>
#include <deque>
#include <random>

namespace brevlane {

namespace {

// A secret per run, so names cannot be chosen to pass for others in the kept listings' check.
std::uint64_t freshSeed() {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

} // namespace

RunListings::RunListings(FileSystem& fs, std::size_t storeBudget)
    : fs_(fs), storeBudget_(storeBudget), seed_(freshSeed()) {}

void RunListings::scanTree(const std::string& root, unsigned jobs,
                           const std::atomic<bool>* cancel) {
    // What a folder's page will need, by the folder's place in the scan. A deque grows
    // without copying what it holds.
    std::deque<std::optional<CompactListing>> kept;
    const auto keep = [&](std::uint32_t folder, const std::string&, const FolderEntries& entries) {
        auto compact = CompactListing::of(entries, seed_);
        if (!compact) return;
        const std::lock_guard lock(mutex_);
        // Past the budget a folder is read again for its page: two reads of its entries.
        if (storeBytes_ + compact->bytes() > storeBudget_) return;
        storeBytes_ += compact->bytes();
        if (kept.size() <= folder) kept.resize(folder + 1);
        kept[folder] = std::move(compact);
    };
    TreeScan::Result scan = TreeScan::run(fs_, root, jobs == 0 ? 1 : jobs, keep, cancel, filter_);

    const std::lock_guard lock(mutex_);
    const std::size_t base = nodes_.size();
    const auto firstFailure = static_cast<std::uint32_t>(failures_.size());
    for (Failure& failure : scan.failures)
        failures_.push_back(std::move(failure));
    kept.resize(scan.folders.size());
    nodes_.reserve(base + scan.folders.size());
    for (std::size_t i = 0; i < scan.folders.size(); ++i) {
        TreeScan::Folder& folder = scan.folders[i];
        Node& node = nodes_.emplace_back();
        node.sizeHeld = true;
        node.bytes = folder.bytes;
        if (folder.failure != TreeScan::noFailure) node.sizeFailure = firstFailure + folder.failure;
        node.kept = std::move(kept[i]);
        if (folder.parent != TreeScan::noParent)
            nodes_[base + folder.parent].children.emplace(std::move(folder.name), base + i);
    }
    tops_.insert_or_assign(root, base);
    cursor_.clear();
    cursorPath_.clear();
}

std::size_t RunListings::descendFrom(std::string_view folder) {
    cursorPath_.assign(folder.substr(0, cursor_.back().second));
    // Down from there, one name at a time.
    while (cursor_.back().second < folder.size()) {
        const std::size_t start = cursor_.back().second;
        const std::size_t end = folder.find('/', start);
        if (end == std::string_view::npos) return none;
        const Node& node = nodes_[cursor_.back().first];
        const auto child = node.children.find(folder.substr(start, end - start));
        if (child == node.children.end()) return none;
        cursor_.emplace_back(child->second, end + 1);
        cursorPath_.append(folder.substr(start, end + 1 - start));
    }
    return cursor_.back().first;
}

std::size_t RunListings::find(std::string_view folder) {
    // A run without sizes keeps nothing.
    if (tops_.empty()) return none;
    // Back up the cursor to the deepest folder that `folder` lies in, and go down from there.
    const auto common =
        static_cast<std::size_t>(std::ranges::mismatch(folder, cursorPath_).in1 - folder.begin());
    while (!cursor_.empty() && cursor_.back().second > common)
        cursor_.pop_back();
    if (!cursor_.empty())
        if (const std::size_t found = descendFrom(folder); found != none) return found;
    // Else from the deepest top that `folder` lies in: a later scan may have started below an
    // earlier one, at a folder made since. There are few tops: the start folder and folders
    // made during the run.
    std::vector<std::pair<std::size_t, std::size_t>> tops; // path length, node
    for (const auto& [path, node] : tops_)
        if (folder.starts_with(path)) tops.emplace_back(path.size(), node);
    std::ranges::sort(tops, std::greater<>{});
    for (const auto& [length, node] : tops) {
        cursor_.assign(1, {node, length});
        if (const std::size_t found = descendFrom(folder); found != none) return found;
    }
    cursor_.clear();
    cursorPath_.clear();
    return none;
}

std::optional<CompactListing> RunListings::takeKept(const std::string& folder) {
    const std::lock_guard lock(mutex_);
    const std::size_t node = find(folder);
    if (node == none || !nodes_[node].kept) return std::nullopt;
    storeBytes_ -= nodes_[node].kept->bytes();
    return std::exchange(nodes_[node].kept, std::nullopt);
}

std::expected<FolderEntries, Failure> RunListings::takeEntries(const std::string& folder) {
    if (const auto kept = takeKept(folder)) {
        if (auto names = fs_.listNames(folder)) {
            if (auto entries = kept->restore(std::move(*names))) return std::move(*entries);
        }
    }
    return fs_.readFolder(folder);
}

std::expected<std::uint64_t, Failure> RunListings::takeSize(const std::string& folder) {
    const auto taken = [&]() -> std::optional<std::expected<std::uint64_t, Failure>> {
        const std::lock_guard lock(mutex_);
        const std::size_t found = find(folder);
        if (found == none || !nodes_[found].sizeHeld) return std::nullopt;
        Node& node = nodes_[found];
        node.sizeHeld = false;
        if (node.sizeFailure != noFailure) return std::unexpected(failures_[node.sizeFailure]);
        return node.bytes;
    };
    if (auto size = taken()) return *size;
    // Not read yet, or handed out before: a page built on its own, or a folder made since.
    scanTree(folder, 1);
    if (auto size = taken()) return *size;
    return std::unexpected(Failure{FailureKind::Other, folder, 0}); // a scan sizes its root
}

std::size_t RunListings::storeBytes() const {
    const std::lock_guard lock(mutex_);
    return storeBytes_;
}

} // namespace brevlane
