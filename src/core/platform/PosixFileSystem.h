#pragma once

#include "core/platform/AtomicWriter.h"
#include "core/platform/FileDescriptor.h"
#include "core/platform/FileSystem.h"
#include "core/platform/TreeFolders.h"

#include <cstddef>
#include <string_view>

namespace brevlane {

// The file system of this machine, through POSIX and Linux calls: listings and reads here,
// folder lookups confined to a tree in TreeFolders, whole-file replacement in AtomicWriter.
class PosixFileSystem final : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override;
    std::expected<std::optional<Entry>, Failure> readEntry(const std::string& folder,
                                                           const std::string& leaf) override;
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override;
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override;
    bool fileExists(const std::string& path) override;
    std::expected<std::string, Failure> readFile(const std::string& path) override;
    std::expected<std::string, Failure> readFileIn(const std::string& folder,
                                                   const std::string& leaf, const HeldFolder* held,
                                                   std::uint64_t limit) override;
    void enterTree(const std::string& root) override;
    void leaveTree() override;
    std::expected<void, Failure> holdTree(const std::string& root) override;
    std::expected<FileDescriptor, Failure> openFolder(const std::string& folder) override;
    bool observeListings(ListingObserver* observer) override {
        listings_ = observer;
        return true;
    }
    std::expected<std::optional<Entry>, Failure> readEntryIn(int held, const std::string& folder,
                                                             const std::string& leaf) override;
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override;
    std::expected<HeldListing, Failure> readAndHold(const std::string& folder,
                                                    const HeldFolder* parent) override;
    std::expected<std::unique_ptr<PendingFile>, Failure>
    writeBeside(const std::string& folder, const std::string& leaf, std::string_view bytes,
                std::unique_ptr<HeldFolder> held, bool listedWithout) override;
    std::expected<bool, Failure> holdsExactlyIn(const HeldFolder& held, const std::string& folder,
                                                const std::string& leaf,
                                                std::string_view bytes) override;
    std::expected<void, Failure> putInPlace(PendingFile& file) override;
    bool readyToPlace(PendingFile& file) override { return writer_.readyToPlace(file); }
    // Pending files hold no descriptor they cannot give up (AtomicWriter tells how): the room
    // bounds the memory they take.
    std::size_t pendingRoom() const override;
    bool isOwnTemporary(std::string_view name) const override;
    bool holdsOwnFile(const std::string& folder, const std::string& leaf) override {
        return writer_.holdsOwnFile(folder, leaf);
    }
    bool holdsForeignFile(const std::string& folder, const std::string& leaf) override {
        return writer_.holdsForeignFile(folder, leaf);
    }
    std::expected<OwnFileState, Failure> compareOwnFile(const HeldFolder* held,
                                                        const std::string& folder,
                                                        const std::string& leaf,
                                                        std::string_view bytes) override;
    std::expected<bool, Failure> removeOwnFile(const std::string& folder,
                                               const std::string& leaf) override {
        return writer_.removeOwnFile(folder, leaf);
    }
    std::expected<bool, Failure> holdsExactly(const std::string& folder, const std::string& leaf,
                                              std::string_view bytes) override;

    // The most folders kept open at once besides the tree's root, whatever the depth.
    static constexpr std::size_t keptFolderLimit = TreeFolders::keptFolderLimit;
    // How many folders are open now, for tests of the limit.
    std::size_t keptFolderCount() const { return folders_.keptFolderCount(); }
    // Writes as on a file system whose close may report a failed write (as NFS's does),
    // wherever it writes: closes each file, checked, before its rename.
    void closeAlwaysReports() { writer_.closeAlwaysReports = true; }

private:
    static std::expected<FolderEntries, Failure> listOpen(const FileDescriptor& fd,
                                                          const std::string& folder, bool inTree);

    TreeFolders folders_;
    AtomicWriter writer_{folders_};
    ListingObserver* listings_ = nullptr;
};

} // namespace brevlane
