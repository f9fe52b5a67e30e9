#pragma once

#include "core/platform/FileSystem.h"
#include "core/platform/TreeFolders.h"

#include <atomic>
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
// TemporaryName says) and renamed over it only when every file of the set is ready. Folders
// are reached through `folders`.
//
// Who may remove a temporary file. A run killed mid-way leaves its temporary files behind, and
// the next run's listing removes them; a live writer's must never go, whatever process or PID
// namespace it runs in, nor a user's own file. So every temporary file is tied to a lock that
// its writer holds for as long as the file exists, and a file is taken for stale only when its
// name is of our pattern, random part included, and that lock can be taken:
// - A file that is renamed at once (`replaceFiles`) is locked itself, with flock.
// - A page written ahead of its turn inside a run's tree holds no descriptor while it waits:
//   the run holds one lock for all of them, an flock on its run file (`runFileName`, made
//   with O_EXCL in the tree's root when the first page is written ahead, removed when the
//   tree is left). The page's name carries the run's key and how many folders below the root
//   it lies, so a listing that finds it opens the run file right there ("../" that many
//   times, and no higher than the file system's root). Found, a regular file, and not locked
//   by its run (a shared lock can be taken, so the threads of cleaners can look at once):
//   the run is gone and the page is removed while that shared lock is held, so a run
//   starting under that key, which waits for its exclusive lock, cannot have written one
//   yet. Not found (the folder moved, or another mount namespace sees the tree from
//   elsewhere): the page stays. A run file is never removed but by its own run: one left by
//   a killed run stays, hidden from pages, so that its pages can still be told for stale.
// Where the run file cannot be made (the root is read-only), pages written ahead are locked
// themselves, as the others are.
class AtomicWriter {
public:
    explicit AtomicWriter(TreeFolders& folders);
    ~AtomicWriter() { endRun(); }
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // A run over the tree `root` begins (its lock is taken when first needed), or ends.
    void beginRun(const std::string& root);
    void endRun();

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
    std::expected<void, Failure> putInPlace(PendingFile& file);
    // Whether the temporary file is still in its folder; a folder not kept open is reached
    // again here, and kept for the rename.
    bool readyToPlace(PendingFile& file);
    // Pages that may wait beside their targets at once: a bound on the memory they take, as
    // they hold no descriptor they cannot give up.
    static constexpr std::size_t pendingRoom = std::size_t{1} << 16;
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
    // How many folders below the run's root `folder` lies, when it lies in the tree and the
    // run's lock is held (taken now if it is not yet): a page written ahead there relies on it.
    std::optional<std::uint32_t> runDepthOf(const std::string& folder);
    // Counts `count` more descriptors held by waiting pages, if they fit.
    bool holdDescriptors(int count);
    void releaseDescriptors(int count) { heldDescriptors_.fetch_sub(count); }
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
    // The same for a page of the run's tree, under the run's lock: made, not locked.
    std::expected<FileDescriptor, Failure> tryRunTemporary(StagedFile& out);
    // The next random part of a name; any thread may ask.
    std::uint64_t nextRandom();

    // Whether closing a file written on device `device` (open as `fd`) can report a failed
    // write, as it can on network file systems; asked of the system once per device.
    bool closeReports(dev_t device, int fd);

    TreeFolders& folders_;
    std::mutex mutex_; // guards the random numbers and the devices
    std::vector<std::pair<dev_t, bool>> closeReports_;
    std::mt19937_64 random_{freshSeed()};
    const std::uint64_t temporaryKey_ = random_();

    std::mutex runMutex_; // guards the run's members below
    std::string runRoot_; // the tree's root, ending with "/"; empty outside a run
    FileDescriptor runFolder_;
    FileDescriptor runFile_; // holds the run's lock
    bool runLockFailed_ = false;
    // Descriptors that waiting pages hold, and how many they may: a page's folder stays open
    // while there is room, and is reached again for its rename otherwise.
    std::atomic<std::size_t> heldDescriptors_{0};
    std::atomic<std::size_t> descriptorRoom_{0};
};

} // namespace brevlane
