#pragma once

#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/platform/FileDescriptor.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

enum class ReplaceMode {
    Replace,    // atomic replacement
    KeepIfSame, // the same, but a file that already holds exactly these bytes is left untouched,
                // so repeated runs keep web caches valid; for pages
    Sync,       // for files the user names (log, project set): flushed to disk before the
                // rename; a character device or FIFO is written into, a link is followed to
                // the regular file it names, anything else is refused
};

// One file of a set that `replaceFiles` puts in place together.
struct FileWrite {
    std::string folder; // ending with "/"
    std::string leaf;
    std::string_view bytes;
};

// A file written beside its target and waiting to be put in place; dropped, it is removed.
class PendingFile {
public:
    virtual ~PendingFile() = default;
};

// What `putInPlace` answers for a pending file that the file system did not write: it knows
// nothing of where such a file is.
inline Failure foreignPendingFile() {
    return Failure{FailureKind::Other, "", EINVAL,
                   "not a file this file system wrote beside its target"};
}

// What a file the program writes, but never in the place of another's, stands as.
enum class OwnFileState {
    Same,    // it holds exactly the bytes to write
    Differs, // it holds others, or is absent or not a regular file
    Foreign, // a regular file certainly not one this program wrote: left as it is
};

// A folder kept open after it was read, so that what follows in it (its subfolders' reads, its
// page) needs no lookup of its path; closed when dropped.
class HeldFolder {
public:
    virtual ~HeldFolder() = default;
};

// A folder's entries, and the folder kept open where the file system keeps folders open.
struct HeldListing {
    FolderEntries entries;
    std::unique_ptr<HeldFolder> folder;
};

// The largest file `readFile` reads: far above any real template, small enough that a device
// or a runaway file cannot take the machine's memory.
inline constexpr std::uint64_t readFileLimit = 64ull << 20;

// Hears a file system open and list folders (see FileSystem::observeListings).
class ListingObserver {
public:
    virtual ~ListingObserver() = default;
    virtual void opened(const std::string& folder, int fd) = 0;
    virtual void listed(const std::string& folder, const FolderEntries& entries) = 0;
};

// What the program does to the disk, and nothing more. Folder paths end with "/".
//
// Between `enterTree(root)` and `leaveTree()` every folder below `root` is reached from its
// parent's descriptor one name at a time and never through a symbolic link: a folder that has
// become a link since it was listed fails as path not found, like a vanished one, so nothing is
// read or written outside the tree whatever changes in it meanwhile.
//
// The folder calls (readFolder, listNames, listSubfolders) may be made from several threads at
// once, also while `replaceFiles` writes a page.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Every entry of the folder except "." and "..", with metadata, in listing order. Entries
    // that vanish while being read are left out; an entry whose metadata cannot be read for
    // another reason is kept with `unreadable` set. Inside a tree, temporary files of this
    // program whose process has gone are removed and left out.
    virtual std::expected<FolderEntries, Failure> readFolder(const std::string& folder) = 0;

    // `readFolder`, keeping the folder open. `parent`, when given, is the folder it lies in,
    // held from its own read: the folder is then reached from it by its name alone. A held
    // folder that this file system did not hand out is never used as one (here and below): the
    // folder is then reached by its path.
    virtual std::expected<HeldListing, Failure> readAndHold(const std::string& folder,
                                                            const HeldFolder* parent) {
        (void)parent;
        auto entries = readFolder(folder);
        if (!entries) return std::unexpected(entries.error());
        return HeldListing{std::move(*entries), nullptr};
    }

    // The entry `leaf` of `folder` as readFolder gives it, or nothing when there is none.
    virtual std::expected<std::optional<Entry>, Failure> readEntry(const std::string& folder,
                                                                   const std::string& leaf) {
        auto entries = readFolder(folder);
        if (!entries) return std::unexpected(entries.error());
        for (Entry& entry : *entries)
            if (entry.name == leaf) return std::move(entry);
        return std::nullopt;
    }

    // Every name of the folder except "." and "..", in listing order, with the type the listing
    // gives where it gives one; no metadata is read.
    virtual std::expected<std::vector<ListedName>, Failure>
    listNames(const std::string& folder) = 0;

    // The names of the folder's subfolders that the walk enters (no links), in listing order.
    virtual std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) = 0;

    // Whether `path` names a file (following links); folders are not files.
    virtual bool fileExists(const std::string& path) = 0;

    // The whole content of the regular file at `path` (following links). Anything else (a
    // device, a FIFO) and a file larger than `readFileLimit` fail, with the reason in `detail`;
    // nothing here waits for a writer.
    virtual std::expected<std::string, Failure> readFile(const std::string& path) = 0;

    // At most `limit` + 1 bytes of the regular file `leaf` of `folder` (so that a file over
    // `limit` shows as such), reached as the folder calls reach the folder (from `held`, when
    // given and handed out here) and never through a link: a name listed as a regular file
    // that has become a link since is refused, like anything that is not a regular file.
    virtual std::expected<std::string, Failure> readFileIn(const std::string& folder,
                                                           const std::string& leaf,
                                                           const HeldFolder* held,
                                                           std::uint64_t limit) {
        (void)held;
        auto content = readFile(folder + leaf);
        if (content && content->size() > limit) content->resize(limit + 1);
        return content;
    }

    // Confines the folder lookups below `root` (a folder path ending with "/") as described
    // above, for one run; `root` itself is opened by its path. The file system may keep up to
    // a fixed number of folders open meanwhile; `leaveTree` closes them.
    virtual void enterTree(const std::string& root) { (void)root; }
    virtual void leaveTree() {}

    // Opens `root` by its path now and keeps it open for as long as this object lives: from
    // then on, `enterTree(root)` starts from the folder opened here and never looks the path up
    // again, so a link swapped in at the path, or a parent renamed, cannot move a later pass
    // elsewhere.
    virtual std::expected<void, Failure> holdTree(const std::string& root) {
        (void)root;
        return {};
    }

    // A descriptor of `folder` and of nothing else (not even to list it), reached as the folder
    // calls reach it, for handing the folder itself to the system; an invalid one where the file
    // system has no descriptors to give.
    virtual std::expected<FileDescriptor, Failure> openFolder(const std::string& folder) {
        (void)folder;
        return FileDescriptor();
    }
    // Hears what `readAndHold` does, on the reading thread: `observer` is told of each folder
    // once it is open (its descriptor, valid for the call only) and before it is listed, for
    // what must be in place before the listing, such as a watch; and then of the listing with
    // every entry, before any is left out. True where the file system tells; nullptr ends it.
    // Set it while no folder is being read.
    virtual bool observeListings(ListingObserver* observer) {
        (void)observer;
        return false;
    }
    // `readEntry` in the folder that `held` holds (a descriptor of it from this file system),
    // without a lookup of its path; where `held` is -1, `readEntry(folder, leaf)`.
    virtual std::expected<std::optional<Entry>, Failure>
    readEntryIn(int held, const std::string& folder, const std::string& leaf) {
        (void)held;
        return readEntry(folder, leaf);
    }

    // Puts each file's bytes into its folder + leaf as one whole file, replacing a file of that
    // name so that readers see the old file or the new one, never a part. Every file is
    // checked and written to a temporary first; only when all are ready are they renamed into
    // place, so a failure before that leaves every old file as it was. A leaf that is empty,
    // "." or "..", or holds "/" or NUL is a bad file name; an existing file without any write
    // permission bit is refused as permission denied, before anything is written or compared.
    virtual std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                                      ReplaceMode mode) = 0;

    // The first half of `replaceFile` in `Replace` mode, for one file: checks the target and
    // writes the bytes beside it, so that `putInPlace` has only the rename left. Written on
    // helper threads, put in place in order on one. Each pending file may hold descriptors:
    // no more than `pendingRoom` should wait at once. `held`, when given, is the folder as
    // `readAndHold` left it; `listedWithout` says that its listing had no entry `leaf`.
    // `putInPlace` refuses a pending file that this file system did not write.
    virtual std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held = nullptr, bool listedWithout = false) {
        (void)held;
        (void)listedWithout;
        return std::make_unique<HeldBytes>(folder, leaf, std::string(bytes));
    }
    virtual std::expected<void, Failure> putInPlace(PendingFile& file) {
        const auto* held = dynamic_cast<const HeldBytes*>(&file);
        if (held == nullptr) return std::unexpected(foreignPendingFile());
        return replaceFile(held->folder, held->leaf, held->bytes, ReplaceMode::Replace);
    }
    // Whether, as one look tells, `putInPlace` would find the pending file and its folder as
    // they were written: only then may a page after it go into place at the same time, so that
    // a folder gone since (which stops the run) has nothing after it put in place. One that
    // cannot tell says no.
    virtual bool readyToPlace(PendingFile& file) {
        (void)file;
        return false;
    }
    virtual std::size_t pendingRoom() const { return 0; }
    // Whether `writeBeside` leaves the file in place already, and `putInPlace` only reports
    // it (an object store's PUT is whole at once): a folder's files may then all be written
    // ahead of its turn, each as soon as what it shows is known.
    virtual bool writesInPlace() const { return false; }

    // Whether the file `leaf` of `folder` holds exactly `bytes`, as `replaceFiles` in
    // `KeepIfSame` mode would find it: a file it would refuse as read-only is that failure, and
    // anything that is not a regular file does not hold them.
    virtual std::expected<bool, Failure>
    holdsExactly(const std::string& folder, const std::string& leaf, std::string_view bytes) {
        auto content = readFile(folder + leaf);
        return content && *content == bytes;
    }
    // The same, in a folder held from its read.
    virtual std::expected<bool, Failure> holdsExactlyIn(const HeldFolder& held,
                                                        const std::string& folder,
                                                        const std::string& leaf,
                                                        std::string_view bytes) {
        (void)held;
        return holdsExactly(folder, leaf, bytes);
    }

    // Whether the file `leaf` of `folder` is a page or listing this program wrote (it carries
    // the program's mark); only such a file is ever removed, by `removeOwnFile`, which reports
    // whether it removed one. Where files carry no mark, none is ever removed.
    virtual bool holdsOwnFile(const std::string& folder, const std::string& leaf) {
        (void)folder;
        (void)leaf;
        return false;
    }
    // Whether the file `leaf` of `folder` is a regular file that certainly is not one this
    // program wrote: the folder's file system keeps marks, and it has none.
    virtual bool holdsForeignFile(const std::string& folder, const std::string& leaf) {
        (void)folder;
        (void)leaf;
        return false;
    }
    // `holdsForeignFile` and then `holdsExactly` (`holdsExactlyIn` from `held`, when given) in
    // one: a file that is foreign is neither read nor marked as the program's own.
    virtual std::expected<OwnFileState, Failure> compareOwnFile(const HeldFolder* held,
                                                                const std::string& folder,
                                                                const std::string& leaf,
                                                                std::string_view bytes) {
        if (holdsForeignFile(folder, leaf)) return OwnFileState::Foreign;
        auto same = held != nullptr ? holdsExactlyIn(*held, folder, leaf, bytes)
                                    : holdsExactly(folder, leaf, bytes);
        if (!same) return std::unexpected(same.error());
        return *same ? OwnFileState::Same : OwnFileState::Differs;
    }
    virtual std::expected<bool, Failure> removeOwnFile(const std::string& folder,
                                                       const std::string& leaf) {
        (void)folder;
        (void)leaf;
        return false;
    }

    // Whether `name` is a temporary file this object writes (or wrote) before putting a file
    // in place, or the lock file of its run; events about such files are no changes to the tree.
    virtual bool isOwnTemporary(std::string_view name) const {
        (void)name;
        return false;
    }

    // `replaceFiles` for one file.
    std::expected<void, Failure> replaceFile(const std::string& folder, const std::string& leaf,
                                             std::string_view bytes, ReplaceMode mode) {
        return replaceFiles({FileWrite{folder, leaf, bytes}}, mode);
    }

private:
    // Where nothing can be written ahead, the bytes wait for their turn instead.
    struct HeldBytes final : PendingFile {
        HeldBytes(std::string f, std::string l, std::string b)
            : folder(std::move(f)), leaf(std::move(l)), bytes(std::move(b)) {}
        std::string folder;
        std::string leaf;
        std::string bytes;
    };
};

// Folder lookups confined to the tree at `root` for one pass over it (a run, or one update of
// watch mode); folders kept open could name other folders after the next rename, so none is
// kept from one pass to the next.
class TreeScope {
public:
    TreeScope(FileSystem& fs, const std::string& root) : fs_(fs) { fs_.enterTree(root); }
    ~TreeScope() { fs_.leaveTree(); }
    TreeScope(const TreeScope&) = delete;
    TreeScope& operator=(const TreeScope&) = delete;

private:
    FileSystem& fs_;
};

// A file path as the folder that holds it (ending with "/"; "./" for a bare name) and its leaf.
struct SplitPath {
    std::string folder;
    std::string leaf;
};
SplitPath splitPath(const std::string& path);

} // namespace brevlane
