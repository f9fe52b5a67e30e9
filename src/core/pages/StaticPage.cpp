/*
 * Renders a folder's listing as one finished HTML string: the start template, a row for each
 * folder, the split text, a row for each file the type filter passes, and the end template. The
 * entries are walked twice in the order the caller gives; nothing is sorted here. The append
 * helpers all write straight into that one string. Unreadable folders and failed folder sizes end
 * the page with a Failure unless `unknownEmpty` asks for empty cells, while file rows do not fail
 * it.
 */
#include "core/pages/StaticPage.h"

#include "core/pages/PageEscape.h"
#include "core/pages/ShownTime.h"
#include "core/pages/UtcTime.h"
#include "core/platform/DateFormats.h"
#include "core/platform/LocalDates.h"
#include "core/settings/FileTypeList.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace brevlane {

namespace {

using namespace std::string_view_literals;

void appendNumber(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion always fits and its error code
    // needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The content comes from a callback that appends to the same `out`. One that appends nothing
// leaves an empty cell, which keeps the later columns in place.
void appendCell(std::string& out, const std::string& attributes, auto&& appendContent) {
    out += "<TD "sv;
    out += attributes;
    out += " >"sv;
    appendContent();
    out += "</TD>"sv;
}

// `appendTarget` writes between the quotes of HREF and must do its own encoding; only the name and
// the digest are escaped here.
void appendLinkCell(std::string& out, const std::string& attributes, const std::string& name,
                    auto&& appendTarget, const std::string* digest = nullptr) {
    out += "<TD "sv;
    out += attributes;
    out += " ><A HREF=\""sv;
    appendTarget();
    // The title piece starts with the quote that ends HREF and leaves its own value open, so the
    // closing quote written next fits either case.
    if (digest != nullptr) {
        out += "\" title=\"SHA-256: "sv;
        appendHtmlEscaped(out, *digest);
    }
    out += "\">"sv;
    appendHtmlEscaped(out, name);
    out += "</A></TD>"sv;
}

// Handed on by value for each row, but `local` is a reference: all rows share one LocalDates,
// which must outlive them.
struct RowColumns {
    bool showSize;
    bool showDate;
    DateCells dates;
    // The page's times in one time zone lookup where they share an offset.
    LocalDates& local;
};

// `size` is empty for an entry that has none to show.
void appendSizeAndDate(std::string& out, RowColumns columns, const std::string& sizeAttributes,
                       const std::string& dateAttributes, const Entry& entry,
                       std::optional<std::uint64_t> size) {
    // A column that is off gets no cell at all, while a missing size in a column that is on gets
    // an empty one.
    if (columns.showSize)
        appendCell(out, sizeAttributes, [&] {
            if (size) appendNumber(out, *size);
        });
    if (columns.showDate)
        appendCell(out, dateAttributes, [&] {
            // A file whose metadata could not be read still gets its row, without a date.
            if (!entry.isDescribed()) return;
            const std::int64_t time = shownTime(entry, columns.dates.date);
            const auto& own = columns.dates.ownFiles;
            const LocalDateTime moment = columns.local.toLocal(time);
            // Names in `ownFiles` get the plain date even when `times` is on.
            if (!columns.dates.times ||
                std::ranges::find(own, std::string_view(entry.name)) != std::end(own)) {
                appendPageDate(out, moment);
                return;
            }
            // The attribute and the visible date come from the same `time`, the first in UTC and
            // the second as local time.
            out += "<time datetime=\""sv;
            appendUtcMinutes(out, time);
            out += "\">"sv;
            appendPageDate(out, moment);
            out += "</time>"sv;
        });
}

// The size a file row shows: none for a link whose target cannot be read.
std::optional<std::uint64_t> fileSizeCell(const Entry& entry, bool unknownEmpty) {
    // Tested before `unreadable`, so a broken link has an empty size whatever `unknownEmpty` says;
    // other unreadable files show 0 without it.
    if (entry.kind == EntryKind::BrokenLink) return std::nullopt;
    if (entry.unreadable) return unknownEmpty ? std::nullopt : std::optional<std::uint64_t>(0);
    return entry.size;
}

// About how long the page will be, so it is built without moving it in memory as it grows.
std::size_t estimatedLength(const PageSettings& page, const FolderEntries& entries,
                            std::size_t baseAndKind) {
    constexpr std::size_t fixedPerRow = 100; // tags, quotes, size and date
    const std::size_t folderRow = page.FolderRow.size() + page.td1.size() + page.td2.size() +
                                  page.td3.size() + fixedPerRow + baseAndKind;
    const std::size_t fileRow =
        page.FileRow.size() + page.td4.size() + page.td5.size() + page.td6.size() + fixedPerRow;
    // The name counts twice, once for the link and once for its text: with empty attributes, a
    // file name of 10 characters adds 100 + 20 = 120. Escaping can make a row longer, which costs
    // only a reallocation, as the result is used for reserve alone.
    std::size_t length = page.htmlStart.size() + page.splitText.size() + page.htmlEnd.size();
    for (const Entry& entry : entries)
        length += (entry.isFolder() ? folderRow : fileRow) + 2 * entry.name.size();
    return length;
}

} // namespace

std::expected<std::string, Failure>
staticPageText(const PageSettings& page, const FolderEntries& entries, const std::string& folder,
               const std::string& base, const std::string& kind, bool showSize, bool showDate,
               const SubfolderSize& sizeOf, DateCells dates, const FileDigests* digests) {
    LocalDates local;
    const RowColumns columns{showSize, showDate, dates, local};
    std::string text;
    text.reserve(estimatedLength(page, entries, base.size() + kind.size()));
    text += page.htmlStart;
    for (const Entry& entry : entries) {
        if (!entry.isFolder()) continue;
        // Checked before any of the row is written; the text built so far is dropped with the
        // return.
        if (entry.unreadable && !dates.unknownEmpty)
            return std::unexpected(unreadableFailure(folder, entry));
        // A folder that is a link keeps this 0, since `sizeOf` is not asked about links, nor about
        // anything when the size column is off.
        std::optional<std::uint64_t> size = 0;
        if (entry.unreadable) {
            size.reset();
        } else if (showSize && !entry.isLink) {
            auto total = sizeOf(entry);
            if (total)
                size = *total;
            else if (dates.unknownEmpty)
                size.reset();
            else
                return std::unexpected(total.error());
        }
        text += "<TR "sv;
        text += page.FolderRow;
        text += " >"sv;
        // With base "index" and kind "html", the folder "docs" links to "docs/index.html", or to
        // "docs/" when it is a link.
        appendLinkCell(text, page.td1, entry.name, [&] {
            appendPercentEncoded(text, entry.name);
            text += '/';
            // The walk writes no page through a link, so a link leads to the folder itself.
            if (entry.isLink) return;
            appendPercentEncoded(text, base);
            text += '.';
            appendPercentEncoded(text, kind);
        });
        appendSizeAndDate(text, columns, page.td2, page.td3, entry, size);
        text += "</TR>"sv;
    }

    text += page.splitText;

    const FileTypeFilter filter(page.FileList);
    for (const Entry& entry : entries) {
        // The type filter applies to files only; the first loop lists folders whatever their
        // names.
        if (entry.isFolder() || !filter.passes(entry.name)) continue;
        text += "<TR "sv;
        text += page.FileRow;
        text += " >"sv;
        // A null digest leaves the title attribute out.
        const std::string* digest = digestOf(digests, entry.name);
        appendLinkCell(
            text, page.td4, entry.name, [&] { appendPercentEncoded(text, entry.name); }, digest);
        appendSizeAndDate(text, columns, page.td5, page.td6, entry,
                          fileSizeCell(entry, dates.unknownEmpty));
        text += "</TR>"sv;
    }

    text += page.htmlEnd;
    return text;
}

} // namespace brevlane
