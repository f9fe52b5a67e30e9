#pragma once

#include "core/pages/FolderFiles.h"
#include "core/platform/Failure.h"
#include "core/platform/FileSystem.h"
#include "core/run/CompactListing.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// What building a folder's page left for its turn in the walk; most folders of a settled
// tree need nothing more than the state.
struct Built {
    enum class State : std::uint8_t {
        ListAgain,
        Unchanged,
        Text,
        Compact,
        Failed,
        Pending,
        Claimed, // being written ahead of its turn on another thread
        Taken,   // its turn has come
    };
    struct Held {
        std::string text;
        std::unique_ptr<PendingFile> pending; // written beside the page, to be renamed
        // The listing, written ahead with its page where writes ahead are in place at once.
        std::unique_ptr<PendingFile> listingPending;
        std::optional<CompactListing> compact;
        std::optional<Failure> failure;
        std::optional<std::string> listing; // a JSON listing to write
        bool pageUnchanged = false;         // only the listing is written
        bool framed = false;                // `text` is what stands between the templates
        // The listing it was built from held no file of the page's name: none is looked for
        // when it is written.
        bool pageAbsent = false;
    };
    State state = State::ListAgain;
    std::unique_ptr<Held> held;

    static Built failed(Failure failure);
    static Built pending(std::unique_ptr<PendingFile> file);
    static Built text(std::string page); // a whole page, beyond the budget
};

// Built pages by the folder's place in the scan, held up to a budget of bytes: past it only
// the folder's metadata is kept (a names-only listing brings the entries back), and past that
// nothing (the folder is listed again at its turn). Its calls may come from several threads.
class BuiltPages {
public:
    // Most pages are the same start and end templates around their rows: `start` and `end`
    // are held once, and a page that has them keeps only what stands between.
    BuiltPages(std::size_t budget, std::string_view start, std::string_view end);

    // `pageAbsent`: `entries` hold no file of the page's name.
    void put(std::uint32_t folder, SettledPage& page, std::optional<std::string>& listing,
             const FolderEntries& entries, bool pageAbsent = false);

    // The folder's state at its turn; one claimed meanwhile is waited for.
    Built take(std::uint32_t folder);

    // For a thread that gets pages ready ahead of their turn: a folder whose page is still to
    // build or to write (and nothing else), which then waits for `ready`.
    std::optional<Built> claim(std::uint32_t folder);
    // What a folder's page became ahead of its turn: written beside its target, or why not.
    void ready(std::uint32_t folder, Built built);

    // The whole page of a held text.
    std::string whole(Built::Held& held) const;

private:
    void place(std::uint32_t folder, Built built);
    bool reserve(std::size_t bytes, std::size_t& used, std::size_t budget);
    void release(const Built& built);

    const std::size_t budget_;
    const std::uint64_t seed_;
    const std::string_view start_;
    const std::string_view end_;
    // Past the pages' budget a folder's metadata is kept in a budget of its own, a few bytes
    // an entry, so that its page is built again from a names-only listing.
    const std::size_t compactBudget_;
    std::mutex mutex_;
    std::condition_variable readied_;
    std::size_t used_ = 0;
    std::size_t compactUsed_ = 0;
    std::deque<Built> built_;
};

} // namespace brevlane
