// How much a run's store would hold for a tree if it kept every folder's metadata in compact
// form rather than its built page: reads the tree as a run does and prints the folders, the
// entries and the compact bytes, to place the point past which folders are read twice
// (bench/RESULTS.md).
//   store-size DIR
#include "core/run/CompactListing.h"
#include "core/tree/TreeScan.h"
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
    std::mutex mutex;
    long entries = 0;
    std::size_t bytes = 0;
    const auto scan = brevlane::TreeScan::run(
        fs, root, {.onFinished = [&](const brevlane::TreeScan::Finished& read) -> std::uint64_t {
            const auto compact = brevlane::CompactListing::of(read.entries, 1);
            const std::lock_guard lock(mutex);
            entries += static_cast<long>(read.entries.size());
            if (compact) bytes += compact->bytes();
            return 0;
        }});
    std::printf("%zu folders, %ld entries, %zu store bytes\n", scan.folders.size(), entries, bytes);
    return 0;
}
