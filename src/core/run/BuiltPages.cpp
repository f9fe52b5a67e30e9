/*
 * Keeps built pages and listings in slots indexed by folder number until they are taken, counting
 * their bytes against two budgets. A slot is filled by put and emptied by take; in between, claim
 * may lift it out for work ahead, and ready must then fill it again, because take waits for as
 * long as the slot is claimed. Slots and byte counts are shared between threads under one mutex.
 */
#include "core/run/BuiltPages.h"

#include <random>

namespace brevlane {

namespace {

// A secret per run, so names cannot be chosen to pass for others in the kept listings' check.
std::uint64_t freshSeed() {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

} // namespace

Built Built::failed(Failure failure) {
    Built built;
    built.state = State::Failed;
    built.held = std::make_unique<Held>();
    built.held->failure = std::move(failure);
    return built;
}

Built Built::pending(std::unique_ptr<PendingFile> file) {
    Built built;
    built.state = State::Pending;
    built.held = std::make_unique<Held>();
    built.held->pending = std::move(file);
    return built;
}

Built Built::text(std::string page) {
    Built built;
    built.state = State::Text;
    built.held = std::make_unique<Held>();
    built.held->text = std::move(page);
    return built;
}

// Compact listings have a budget of their own on top of the main one: a budget of 100 bytes allows
// 50 more for them.
BuiltPages::BuiltPages(std::size_t budget, std::string_view start, std::string_view end)
    : budget_(budget), seed_(freshSeed()), start_(start), end_(end), compactBudget_(budget / 2) {}

void BuiltPages::put(std::uint32_t folder, SettledPage& page, std::optional<std::string>& listing,
                     const FolderEntries& entries, bool pageAbsent) {
    Built built;
    const std::size_t listingBytes = listing ? listing->size() : 0;
    bool framed = false;
    // The size test keeps the start and end from overlapping in a short page, which would make the
    // length below wrap around. With a start of 100 bytes and an end of 50, a page of 1000 is kept
    // and counted as 850.
    if (page.text && !page.unchanged && page.text->size() >= start_.size() + end_.size() &&
        page.text->starts_with(start_) && page.text->ends_with(end_)) {
        // A string of its own size: one cut down keeps the whole page's room.
        page.text =
            page.text->substr(start_.size(), page.text->size() - start_.size() - end_.size());
        framed = true;
    }
    // An unchanged page that comes with a listing goes on to the branches below, so that the
    // listing is kept as well.
    if (page.unchanged && !listing) {
        built.state = Built::State::Unchanged;
    } else if (!page.text) {
        built = Built::failed(page.text.error());
    } else if (reserve(page.text->size() + listingBytes, used_, budget_)) {
        built = Built::text(std::move(*page.text));
        built.held->listing = std::move(listing);
        built.held->pageUnchanged = page.unchanged;
        built.held->framed = framed;
        built.held->pageAbsent = pageAbsent;
    } else if (auto compact = CompactListing::of(entries, seed_);
               compact && reserve(compact->bytes(), compactUsed_, compactBudget_)) {
        built.state = Built::State::Compact;
        built.held = std::make_unique<Built::Held>();
        built.held->compact = std::move(compact);
    }
    place(folder, std::move(built));
}

void BuiltPages::place(std::uint32_t folder, Built built) {
    const std::lock_guard lock(mutex_);
    if (built_.size() <= folder) built_.resize(folder + 1);
    built_[folder] = std::move(built);
}

Built BuiltPages::take(std::uint32_t folder) {
    std::unique_lock lock(mutex_);
    if (folder >= built_.size()) built_.resize(folder + 1);
    // The slot is looked up afresh at each wake-up, since another thread may have resized the
    // vector during the wait and moved its elements.
    readied_.wait(lock, [&] { return built_[folder].state != Built::State::Claimed; });
    Built taken = std::move(built_[folder]);
    built_[folder] = Built{Built::State::Taken, nullptr};
    release(taken);
    return taken;
}

std::optional<Built> BuiltPages::claim(std::uint32_t folder) {
    const std::lock_guard lock(mutex_);
    if (folder >= built_.size()) built_.resize(folder + 1);
    Built& built = built_[folder];
    // The state is tested first because only then is `held` known to be there to look into.
    const bool toWrite = built.state == Built::State::Text && !built.held->listing &&
                         !built.held->pageUnchanged;
    if (!toWrite && built.state != Built::State::Compact &&
        built.state != Built::State::ListAgain)
        return std::nullopt;
    Built claimed = std::move(built);
    built = Built{Built::State::Claimed, nullptr};
    // The bytes stop counting while the slot is claimed, which leaves room for other folders;
    // ready counts them again.
    release(claimed);
    return claimed;
}

void BuiltPages::ready(std::uint32_t folder, Built built) {
    if (built.held) {
        // Counted whatever the budget, as `take` lets go of it: a page put back is one already
        // built, which goes at its turn.
        const std::lock_guard lock(mutex_);
        used_ += built.held->text.size() + (built.held->listing ? built.held->listing->size() : 0);
    }
    // place locks the mutex itself, so the block above has to let go of it first.
    place(folder, std::move(built));
    readied_.notify_all();
}

// Takes no lock: take and claim call it with the mutex held, and before the text is moved out, as
// the sizes are read from it.
void BuiltPages::release(const Built& built) {
    if (!built.held) return;
    used_ -= built.held->text.size() + (built.held->listing ? built.held->listing->size() : 0);
    if (built.held->compact) compactUsed_ -= built.held->compact->bytes();
}

// Test and addition share one lock, so two threads cannot both take the last room; a refusal
// changes no count.
bool BuiltPages::reserve(std::size_t bytes, std::size_t& used, std::size_t budget) {
    const std::lock_guard lock(mutex_);
    if (used + bytes > budget) return false;
    used += bytes;
    return true;
}

// An unframed text is moved out rather than copied, so `held` gives its page only once.
std::string BuiltPages::whole(Built::Held& held) const {
    if (!held.framed) return std::move(held.text);
    std::string text;
    text.reserve(start_.size() + held.text.size() + end_.size());
    text.append(start_).append(held.text).append(end_);
    return text;
}

} // namespace brevlane
