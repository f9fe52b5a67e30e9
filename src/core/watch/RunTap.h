#pragma once

#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/platform/FileSystem.h"
#include "core/tree/ScanObserver.h"
#include "core/watch/FolderReader.h"
#include "core/watch/WatchTree.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brevlane {

// Builds the watch tree from a first static run's reading, as the run reads: each folder gets
// its place in the tree and its watch just before the run lists it, and its totals once the
// run has read its subtree. Watching then starts without a second reading of the tree, and
// nothing of a listing is kept but what the tree keeps. Its calls come from the run's threads.
class RunTap final : public ScanObserver, private ListingObserver {
public:
    RunTap(FileSystem& fs, FolderReader& reader, WatchTree& tree);
    ~RunTap() override;
    RunTap(const RunTap&) = delete;
    RunTap& operator=(const RunTap&) = delete;

    // Asks the file system to tell of each folder the run opens before the run lists it, so
    // the watch goes on through the run's own descriptor, and of the whole listing, which
    // shows the ignore file; where it tells of none, each folder is opened and its ignore file
    // looked for here first. Call before the run.
    void listen();

    void beforeRead(const std::string& path) override;
    void folderRead(const Folder& folder) override;

    // What the run's threads could not do themselves, for the session to finish once the run
    // has ended: watches that failed (to be told), and ignore files to read. The folders the
    // run could not read stay unlisted in the tree.
    struct Left {
        std::vector<std::pair<WatchedFolder*, Failure>> failedWatches;
        std::vector<std::pair<WatchedFolder*, Entry>> ignoreFiles;
    };
    // Takes what is left and stops listening.
    Left takeLeft();

private:
    // Watches the folder the run has just opened as `fd`.
    void opened(const std::string& path, int fd) override;
    // Takes the folder's ignore file from its whole listing.
    void listed(const std::string& path, const FolderEntries& entries) override;
    // Takes a folder's watch, or its ignore file (none when absent or unreadable), in; under
    // the lock.
    void takeWatch(WatchedFolder& folder, std::expected<int, Failure> watch);
    void takeIgnoreFile(WatchedFolder& folder,
                        const std::expected<std::optional<Entry>, Failure>& ignoreFile);
    // The folder being read at `path`, or nothing; under the lock.
    WatchedFolder* readingAt(const std::string& path) const;
    void stopListening();

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    FileSystem& fs_;
    FolderReader& reader_;
    WatchTree& tree_;
    // The run writes every page as it stands: totals that change as the tree is built call
    // for no page.
    const WatchTree::TotalChanged noPage_ = [](WatchedFolder&) {};
    const std::string rootPath_;

    std::mutex mutex_; // guards the tree and the members below
    // The folders the run is reading: from just before it lists one until it has read its
    // subtree, when its subfolders have all come.
    std::unordered_map<std::string, WatchedFolder*, StringHash, std::equal_to<>> reading_;
    Left left_;
    bool listening_ = false; // the file system tells of each folder opened for the run
};

} // namespace brevlane
