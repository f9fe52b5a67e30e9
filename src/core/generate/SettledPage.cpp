#include "core/generate/SettledPage.h"

#include <algorithm>
#include <optional>

namespace brevlane {

namespace {

// A few rounds reach the size a page states of itself (its length can gain a digit once); the
// cap only guards against a builder that never settles.
constexpr int roundsPerPage = 4;

FolderEntries::iterator findLeaf(FolderEntries& entries, const std::string& leaf) {
    return std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == leaf; });
}

} // namespace

SettledPage settlePage(FolderEntries& entries, const std::string& leaf, std::int64_t now,
                       const BuildPage& build, const PageHolds& holds) {
    SettledPage page;
    auto listed = findLeaf(entries, leaf);
    const std::optional<Entry> before =
        listed == entries.end() ? std::nullopt : std::optional<Entry>(*listed);
    const bool listedFile = before && before->isRealFile() && !before->unreadable;
    if (listedFile) page.listed = before->size;

    if (listedFile) {
        page.text = build(entries);
        if (!page.text) return page;
        if (page.text->size() == before->size) {
            const auto same = holds(*page.text);
            if (!same) {
                page.text = std::unexpected(same.error());
                return page;
            }
            if (*same) {
                page.unchanged = true;
                page.bytes = before->size;
                page.text->clear();
                return page;
            }
        }
    }

    Entry written;
    written.name = leaf;
    written.kind = EntryKind::File;
    written.size = listedFile ? before->size : 0;
    written.created = now;
    written.modified = now;
    if (listed != entries.end()) {
        *listed = written;
    } else {
        entries.push_back(written);
        sortForListing(entries);
    }
    for (int round = 0; round < roundsPerPage; ++round) {
        page.text = build(entries);
        if (!page.text) break;
        const std::uint64_t size = page.text->size();
        if (size == written.size) break;
        written.size = size;
        findLeaf(entries, leaf)->size = size;
    }
    if (page.text) page.bytes = page.text->size();

    // Back as it came.
    listed = findLeaf(entries, leaf);
    if (before)
        *listed = *before;
    else
        entries.erase(listed);
    return page;
}

} // namespace brevlane
