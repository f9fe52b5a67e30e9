/*
 * Binds one folder's path, its file system, the held folder and an optional hasher into the
 * callbacks that read the disk while the folder's files are built.
 */
#include "core/run/FolderReading.h"

namespace brevlane {

FolderReads localFolderReads(FileSystem& fs, FolderHashing* hashing, const std::string& folder,
                             const HeldFolder* held) {
    FolderReads reads;
    reads.readFile = [&fs, &folder, held](const std::string& leaf, std::uint64_t limit) {
        return fs.readFileIn(folder, leaf, held, limit);
    };
    // Without a hasher `sumsOf` is left as a new FolderReads has it.
    if (hashing != nullptr)
        reads.sumsOf = [hashing, &folder, held](std::span<const FileToSum> files) {
            return hashing->sumsOf(folder, held, files);
        };
    reads.compareOwn = [&fs, &folder, held](const std::string& leaf, const std::string& text) {
        return fs.compareOwnFile(held, folder, leaf, text);
    };
    return reads;
}

} // namespace brevlane
