/*
 * Builds the listing as one string in two passes over the same entries, folders first and then
 * files, keeping the given order within each group. Both passes write their rows through
 * `appendEntry` and share `first`, so the commas come out right whichever pass writes the first
 * row. Only the folder pass can fail, and then the partial text is dropped.
 */
#include "core/pages/JsonListing.h"

#include "core/pages/JsonString.h"
#include "core/pages/PageEscape.h"
#include "core/pages/UtcTime.h"
#include "core/settings/FileTypeList.h"

#include <string_view>

namespace brevlane {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

std::string_view typeOf(const Entry& entry) {
    // Tested first because a link to a folder also answers `isFolder()`.
    if (entry.isLink) return "link"sv;
    return entry.isFolder() ? "folder"sv : "file"sv;
}

void appendTime(std::string& out, const Entry& entry, std::int64_t seconds) {
    if (!entry.isDescribed()) {
        out += "null"sv;
        return;
    }
    out += '"';
    out += utcSeconds(seconds);
    out += '"';
}

// The separator goes before the row, so no comma is left after the last one. An empty `size`
// becomes null.
void appendEntry(std::string& out, const Entry& entry, const std::optional<std::uint64_t>& size,
                 const std::string& href, bool first, const std::string* digest = nullptr) {
    out += first ? "\n"sv : ",\n"sv;
    out += "{\"name\": "sv;
    appendJsonString(out, entry.name);
    out += ", \"type\": \""sv;
    out += typeOf(entry);
    out += "\", \"size\": "sv;
    out += size ? std::to_string(*size) : std::string("null");
    out += ", \"created\": "sv;
    appendTime(out, entry, entry.created);
    out += ", \"modified\": "sv;
    appendTime(out, entry, entry.modified);
    out += ", \"href\": "sv;
    appendJsonString(out, href);
    if (digest != nullptr) {
        out += ", \"sha256\": "sv;
        appendJsonString(out, *digest);
    }
    out += '}';
}

} // namespace

std::expected<std::string, Failure>
jsonListingText(const PageSettings& page, const FolderEntries& entries, const std::string& folder,
                const std::string& relativeFolder, const std::string& base, const std::string& kind,
                const std::string& ownName, const SubfolderSize& sizeOf, bool unknownEmpty,
                const FileDigests* digests) {
    std::string text = "{\"folder\": "s;
    appendJsonString(text, relativeFolder);
    text += ", \"entries\": ["sv;
    bool first = true;
    for (const Entry& entry : entries) {
        if (!entry.isFolder()) continue;
        // Without `unknownEmpty` one unreadable folder fails the whole listing; with it the row
        // stays, its size null.
        if (entry.unreadable && !unknownEmpty)
            return std::unexpected(unreadableFailure(folder, entry));
        std::optional<std::uint64_t> size;
        if (page.cFileSize && !entry.isLink && !entry.unreadable) {
            auto total = sizeOf(entry);
            if (total)
                size = *total;
            else if (!unknownEmpty)
                return std::unexpected(total.error());
        }
        std::string href;
        appendPercentEncoded(href, entry.name);
        href += '/';
        // The walk writes no page through a link, so a link leads to the folder itself.
        if (!entry.isLink) {
            // Folder "my docs" with base "index" and kind "html" gives "my%20docs/index.html"; a
            // link of that name stops at "my%20docs/". The slash and dot are added raw, as
            // encoding would turn the slash into %2F.
            appendPercentEncoded(href, base);
            href += '.';
            appendPercentEncoded(href, kind);
        }
        appendEntry(text, entry, size, href, first);
        first = false;
    }
    const FileTypeFilter filter(page.FileList);
    for (const Entry& entry : entries) {
        // The type filter and `ownName` apply to files only, so a folder of either sort keeps its
        // row.
        if (entry.isFolder() || entry.name == ownName || !filter.passes(entry.name)) continue;
        std::optional<std::uint64_t> size;
        if (entry.isDescribed()) size = entry.size;
        std::string href;
        appendPercentEncoded(href, entry.name);
        // Null when the file has no digest, which leaves the "sha256" key out instead of writing
        // null.
        const std::string* digest = digestOf(digests, entry.name);
        appendEntry(text, entry, size, href, first, digest);
        first = false;
    }
    // Without rows the array closes on the same line, as "[]}".
    text += first ? "]}\n"sv : "\n]}\n"sv;
    return text;
}

} // namespace brevlane
