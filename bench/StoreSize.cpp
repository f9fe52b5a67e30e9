// How much the compact store of a run holds for a tree: reads the tree as a run with the size
// column does and prints the folders, the entries and the store's bytes, to place the point
// past which folders are read twice (bench/RESULTS.md).
//   store-size DIR
#include "core/generate/RunListings.h"
#include "core/generate/TreeScan.h"
#include "core/platform/PosixFileSystem.h"

#include <cstdio>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store-size DIR\n");
        return 2;
    }
    std::string root = argv[1];
    if (!root.ends_with('/')) root += '/';
    brevlane::PosixFileSystem fs;
    // A budget the tree cannot reach, so every folder is kept and counted.
    brevlane::RunListings listings(fs, SIZE_MAX);
    listings.scanTree(root, 1);
    std::mutex mutex;
    long entries = 0;
    const auto scan = brevlane::TreeScan::run(
        fs, root, 1, [&](std::uint32_t, const std::string&, const brevlane::FolderEntries& read) {
            const std::lock_guard lock(mutex);
            entries += static_cast<long>(read.size());
        });
    std::printf("%zu folders, %ld entries, %zu store bytes\n", scan.folders.size(), entries,
                listings.storeBytes());
    return 0;
}
