#pragma once

#include "core/pages/FolderFiles.h"
#include "core/platform/FileSystem.h"
#include "core/run/BuiltPages.h"
#include "core/run/RunEvents.h"
#include "core/run/SecondClock.h"
#include "core/run/StaleFiles.h"
#include "core/run/WalkOrder.h"
#include "core/run/WalkStatus.h"
#include "core/run/WriteAheadRoom.h"
#include "core/tree/ScanObserver.h"
#include "core/tree/TreeRules.h"
#include "core/tree/TreeScan.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace brevlane {

class PageHandoff;
class TurnWriter;

// How a static walk may spend memory and descriptors.
struct StaticWalkLimits {
    unsigned jobs = 1; // threads, the calling one included. Default: 1.
    // Bytes of built pages held between building and writing them (and half as many of
    // folders' metadata past that); past both a folder is listed again at its turn.
    // Default: 32 MiB.
    std::size_t storeBudget = std::size_t{32} << 20;
    // Pages written beside their targets ahead of their turn; the file system's room bounds
    // it too. Default: no bound of its own.
    std::size_t pendingLimit = SIZE_MAX;
};

// The walk of a static run: a scan builds every page on every thread, deepest first, as it
// will stand once written (a page's size counts in the folders above it), writing pages beside
// their targets while there is room; then the calling thread takes the folders' turns in walk
// order while the other threads write the pages still to come beside theirs and put one page
// in place beside each the calling thread does.
class StaticWalk {
public:
    StaticWalk(FileSystem& fs, const Clock& clock, const PagePlan& plan, TreeRules& rules,
               StaticWalkLimits limits, ScanObserver* observer, const std::atomic<bool>* cancel,
               StaleFiles* stale = nullptr);

    // From `start`; only its own page when `onlyStart`.
    RunOutcome run(const std::string& start, bool onlyStart, RunEvents& events);

    // Digests for SHA256SUMS come from `hashing` (none by default; needed with checksums).
    void hashWith(FolderHashing* hashing) { hashing_ = hashing; }

    // What a folder's turn writes: its page (none when unchanged) and its listing.
    struct ToWrite {
        std::optional<std::expected<std::string, Failure>> page;
        std::optional<std::string> listing;
        std::unique_ptr<PendingFile> pending; // the page, written beside its target
        // The listing, written ahead of its turn, or why it could not be.
        std::unique_ptr<PendingFile> listingPending = nullptr;
        std::optional<Failure> listingFailure = std::nullopt;
        std::optional<std::string> sums = std::nullopt; // SHA256SUMS, new or changed
        bool pageAbsent = false; // the listing it was built from held no file of its name
    };

private:
    FolderFiles build(const std::string& folder, FolderEntries& entries, Subfolders subfolders,
                      const HeldFolder* held);
    // A scan with the run's rules and totals, on the calling thread alone.
    TreeScan::Options subtreeScan() {
        return {.filter = publishable(),
                .pastUnreadable = plan_.publish.pastUnreadable,
                .ownFiles = plan_.ownFiles()};
    }
    std::uint64_t finished(const TreeScan::Finished& folder, bool onlyStart);
    std::optional<Built> writeAheadOf(const std::string& path, const std::string& page,
                                      std::unique_ptr<HeldFolder> held, bool listedWithout);
    std::optional<Built> writeAheadWithListing(const std::string& path, FolderFiles& files,
                                               std::unique_ptr<HeldFolder> held,
                                               bool listedWithout);
    Built writeInPlaceAhead(const std::string& path, FolderFiles& files,
                            const Subfolders& subfolders, bool listedWithout);
    std::optional<std::string> listingAfterPage(const std::string& path, Subfolders subfolders,
                                                std::optional<std::string> built);
    ToWrite buildAgain(const ScanShape& shape, const Turn& turn,
                       const std::optional<CompactListing>& compact);
    ToWrite filesOf(const ScanShape& shape, const Turn& turn);
    // Whether `entries`, as the rules of `folder` list it, hold no file of the page's name.
    bool pageAbsent(const std::string& folder, const FolderEntries& entries) const;
    bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }
    // SHA256SUMS built during the scan waits here for its folder's turn.
    void keepSums(std::uint32_t folder, std::optional<std::string> sums);
    std::optional<std::string> takeSums(std::uint32_t folder);
    TreeScan::Filter publishable();

    // What a turn wrote before it was told of: told once the turn before it is.
    struct Untold {
        std::string path;
        std::optional<Failure> notPaged; // its folder could not be read: it gets no page
        std::optional<Failure> failure;
    };
    WalkStatus writeTurn(TurnWriter& writer, const Turn& turn, ToWrite& files);
    WalkStatus placeBesideNext(TurnWriter& writer, RunEvents& events, PageHandoff& handoff,
                               const ScanShape& shape, WalkOrder& turns, const Turn& turn,
                               ToWrite& files);
    Untold untoldTurn(TurnWriter& writer, const ScanShape& shape, const Turn& turn);

    class AheadWriter;

    FileSystem& fs_;
    SecondClock clock_;
    const PagePlan& plan_;
    TreeRules& rules_;
    const StaticWalkLimits limits_;
    ScanObserver* const observer_;
    const std::atomic<bool>* const cancel_;
    StaleFiles* const stale_; // hears of the folders the rules leave out
    BuiltPages built_;
    WriteAheadRoom room_;
    FolderHashing* hashing_ = nullptr;
    std::mutex sumsMutex_;
    std::unordered_map<std::uint32_t, std::string> sums_;
};

} // namespace brevlane
