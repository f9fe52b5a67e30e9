#include "core/pages/SettledPage.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace brevlane {

namespace {

// A few rounds reach the size a page states of itself (its length can gain a digit once); the
// cap only guards against a builder that never settles.
constexpr int roundsPerPage = 4;

FolderEntries::iterator findLeaf(FolderEntries& entries, const std::string& leaf) {
    return std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == leaf; });
}

} // namespace

Entry newFile(const std::string& leaf, std::uint64_t size, std::int64_t now) {
    Entry file;
    file.name = leaf;
    file.kind = EntryKind::File;
    file.size = size;
    file.created = now;
    file.modified = now;
    return file;
}

std::optional<Entry> putEntry(FolderEntries& entries, const Entry& entry) {
    const auto found = findLeaf(entries, entry.name);
    if (found == entries.end()) {
        entries.push_back(entry);
        sortForListing(entries);
        return std::nullopt;
    }
    return std::exchange(*found, entry);
}

void takeBackEntry(FolderEntries& entries, const std::string& name,
                   const std::optional<Entry>& before) {
    const auto found = findLeaf(entries, name);
    if (found == entries.end()) return;
    if (before)
        *found = *before;
    else
        entries.erase(found);
}

SettledPage settlePage(FolderEntries& entries, const std::string& leaf, std::int64_t now,
                       const BuildPage& build, const PageHolds& holds, bool listsItself) {
    SettledPage page;
    const auto listed = findLeaf(entries, leaf);
    const bool listedFile = listsItself && listed != entries.end() && listed->isRealFile() &&
                            !listed->unreadable;
    if (listedFile) page.listed = listed->size;

    // As the listing stands: the page when the file on disk holds it already.
    if (listedFile || !listsItself) {
        page.text = build(entries);
        if (!page.text) return page;
        if (!listsItself || page.text->size() == page.listed) {
            const auto same = holds(*page.text);
            if (!same) {
                page.text = std::unexpected(same.error());
                return page;
            }
            if (*same) {
                page.unchanged = true;
                page.bytes = page.listed;
                page.text->clear();
                return page;
            }
        }
        // Left out by the rules: neither listed nor counted.
        if (!listsItself) return page;
    }

    const std::optional<Entry> before = putEntry(entries, newFile(leaf, page.listed, now));
    std::uint64_t size = page.listed;
    for (int round = 0; round < roundsPerPage; ++round) {
        // The last round's text goes first, room and all: a page of a huge folder is not
        // held twice.
        if (page.text) std::string().swap(*page.text);
        page.text = build(entries);
        if (!page.text || page.text->size() == size) break;
        size = page.text->size();
        findLeaf(entries, leaf)->size = size;
    }
    if (page.text) page.bytes = page.text->size();
    takeBackEntry(entries, leaf, before);
    return page;
}

} // namespace brevlane
