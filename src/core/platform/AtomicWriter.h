#pragma once

#include "core/platform/FileSystem.h"
#include "core/platform/TreeFolders.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace brevlane {

// Puts files in place whole: each is written to a temporary file beside its target (named as
// TemporaryName says, locked by its writer while it exists) and renamed over it only when
// every file of the set is ready. Folders are reached through `folders`.
class AtomicWriter {
public:
    explicit AtomicWriter(TreeFolders& folders) : folders_(folders) {}

    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode);
    bool isOwnTemporary(std::string_view name) const;
    bool holdsOwnFile(const std::string& folder, const std::string& leaf);
    bool holdsForeignFile(const std::string& folder, const std::string& leaf);
    // FileSystem::compareOwnFile in the folder open as `dir`.
    static std::expected<OwnFileState, Failure> compareOwnFileIn(int dir, const std::string& folder,
                                                                 const std::string& leaf,
                                                                 std::string_view bytes);
    std::expected<bool, Failure> removeOwnFile(const std::string& folder, const std::string& leaf);
    // One file of `replaceFiles` in `Replace` mode, in two halves: checked and written beside
    // its target, then renamed over it.
    // `dir`, when valid, is the folder already open; `listedWithout` says that a listing just
    // made found no file of that name, so none is looked for.
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const FileWrite& file, FileDescriptor dir, bool listedWithout);
    static std::expected<void, Failure> putInPlace(PendingFile& file);
    std::expected<bool, Failure> holdsExactly(const std::string& folder, const std::string& leaf,
                                              std::string_view bytes);
    // The same in the folder open as `dir`.
    static std::expected<bool, Failure> holdsExactlyIn(int dir, const std::string& folder,
                                                       const std::string& leaf,
                                                       std::string_view bytes);

    // Writes as on a file system whose close may report a failed write, wherever it writes.
    bool closeAlwaysReports = false;

    // Removes the temporary file `name` of `dirFd` when no writer holds it any more.
    static void removeIfStale(int dirFd, const char* name);

private:
    struct StagedFile;
    static std::uint64_t freshSeed() {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }
    // Checks one file and readies it for the renames: the checks every mode shares, then the
    // mode's own step. `followed` says that a link was followed to it (a second one is not).
    std::expected<void, Failure> stage(const FileWrite& file, ReplaceMode mode, StagedFile& out,
                                       bool followed, FileDescriptor dir = {},
                                       bool listedWithout = false);
    // The steps by mode. `old` is what lies at the target's name now (a link as a link).
    std::expected<void, Failure> stageReplacement(StagedFile& out,
                                                  const std::optional<struct stat>& old);
    std::expected<void, Failure> stageUnlessSame(StagedFile& out,
                                                 const std::optional<struct stat>& old);
    std::expected<void, Failure>
    stageUserFile(StagedFile& out, const std::optional<struct stat>& old, bool followed);
    // The user's file is a link to a regular file: that file is the one replaced.
    std::expected<void, Failure> stageLinkedFile(StagedFile& out);
    // The user's file is a character device or a FIFO: it is opened to be written into.
    static std::expected<void, Failure> stageDevice(StagedFile& out);

    // Writes the bytes to a new temporary file beside the target, locked, with the access of
    // the regular file `old` it is to replace; `sync` flushes it to disk.
    std::expected<void, Failure> writeTemporary(StagedFile& out,
                                                const std::optional<struct stat>& old, bool sync);
    // A new temporary file, made and locked, under a name no file had.
    std::expected<FileDescriptor, Failure> makeTemporary(StagedFile& out);
    // One try at that: an invalid descriptor when the name is to be given up for another.
    std::expected<FileDescriptor, Failure> tryTemporary(StagedFile& out);

    // Whether closing a file written on device `device` (open as `fd`) can report a failed
    // write, as it can on network file systems; asked of the system once per device.
    bool closeReports(dev_t device, int fd);

    TreeFolders& folders_;
    std::mutex mutex_; // guards the random numbers and the devices
    std::vector<std::pair<dev_t, bool>> closeReports_;
    std::mt19937_64 random_{freshSeed()};
    const std::uint64_t temporaryKey_ = random_();
};

} // namespace brevlane
