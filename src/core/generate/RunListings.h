#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brevlane {

// The folder listings and folder sizes of one run. A folder's size is the total of the regular
// files inside it at any depth, following no link; computing it reads every folder below, so
// those listings are kept (up to a budget of entries) and given to each folder's own page and
// to the walk later, and every entry of the tree is read once in a run.
//
// This is exact because the walk builds a folder's page before it writes anything into that
// folder or below it: nothing the run writes can change a kept listing before it is used.
//
// What is kept is held in a tree of folder names, not under full paths, so a deep tree costs
// a name per folder rather than a path per folder; the walk asks for folders next to the one
// it asked for last, and a lookup starts from there.
class RunListings {
public:
    static constexpr std::size_t defaultEntryBudget = 250'000;

    explicit RunListings(FileSystem& fs, std::size_t entryBudget = defaultEntryBudget)
        : fs_(fs), entryBudget_(entryBudget) {}

    // The entries of `folder` (a path ending with "/") for its page: the kept listing, which is
    // then released, or a fresh one.
    std::expected<FolderEntries, Failure> takeEntries(const std::string& folder);

    // The subfolders of `folder` that the walk enters, in listing order.
    std::expected<std::vector<std::string>, Failure> subfolders(const std::string& folder);

    // The size of `folder`, handed out once: a folder's size is needed by its parent only.
    std::expected<std::uint64_t, Failure> takeSize(const std::string& folder);

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    struct Node {
        std::optional<std::uint64_t> size;
        std::optional<FolderEntries> listing;
        std::unordered_map<std::string, std::size_t> children;
    };

    std::expected<std::uint64_t, Failure> computeSize(const std::string& folder);
    // The node of `folder`, or `none`; the last folder found is where the next lookup starts.
    std::size_t find(std::string_view folder);
    // The node of `folder`, made when there is none.
    std::size_t findOrMakeTop(const std::string& folder);

    FileSystem& fs_;
    std::size_t entryBudget_;
    std::size_t keptEntries_ = 0;
    std::vector<Node> nodes_;
    std::unordered_map<std::string, std::size_t> tops_; // folders whose size was computed
    // The path of the folder found last, and the node and path length of it and of each
    // folder above it, up to its top.
    std::string cursorPath_;
    std::vector<std::pair<std::size_t, std::size_t>> cursor_;
};

} // namespace brevlane
