/*
 * Builds the links that lead from a folder's page to the pages above it, and puts them into a copy
 * of the page's templates. withWaysUp is where it comes together: it works out which of the trail,
 * the dates tag and the parent row a page needs, replaces the marks, then appends the row and the
 * script that keeps it first. Links are relative and count levels, so they depend only on how far
 * `folder` lies below `start`. Both paths must end with "/", since names are found by cutting at
 * the slashes.
 */
#include "core/pages/WaysUp.h"

#include "core/pages/PageEscape.h"

#include <vector>

namespace brevlane {

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

bool holds(const PageSettings& page, std::string_view mark) {
    return page.htmlStart.find(mark) != std::string::npos ||
           page.htmlEnd.find(mark) != std::string::npos;
}

// The search goes on after the text just put in, so a mark inside `by` is not replaced again and
// cannot keep the loop going.
void replaceAll(std::string& text, std::string_view mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

// The names from the start folder's own down to the folder's; the start folder "/" is "/".
std::vector<std::string_view> namesDown(const std::string& start, const std::string& folder) {
    // The names are views into `start` and `folder`, which must outlive the result. With start
    // "/srv/www/" and folder "/srv/www/a/b/" they are "www", "a" and "b"; a folder no longer than
    // the start gives the first name alone.
    std::vector<std::string_view> names;
    std::string_view top = std::string_view(start).substr(0, start.size() - 1);
    const auto slash = top.rfind('/');
    names.push_back(slash == std::string_view::npos || top.empty() ? "/"sv : top.substr(slash + 1));
    std::string_view below =
        folder.size() > start.size() ? std::string_view(folder).substr(start.size()) : ""sv;
    while (!below.empty()) {
        const auto end = below.find('/');
        names.push_back(below.substr(0, end));
        below = end == std::string_view::npos ? ""sv : below.substr(end + 1);
    }
    return names;
}

} // namespace

std::string upLink(std::size_t levels, const std::string& base, const std::string& kind) {
    std::string link;
    for (std::size_t i = 0; i < levels; ++i)
        link += "../"sv;
    appendPercentEncoded(link, base);
    link += '.';
    appendPercentEncoded(link, kind);
    return link;
}

std::string trailText(const std::string& start, const std::string& folder, const std::string& base,
                      const std::string& kind) {
    const std::vector<std::string_view> names = namesDown(start, folder);
    const std::size_t depth = names.size() - 1;
    std::string text = "<nav class=\"trail\" aria-label=\"Folders from the top\">"s;
    // Level i lies depth - i folders above this page: at depth 6, crumb 3 links three levels up.
    const auto crumb = [&](std::size_t i) {
        text += "<a href=\""sv;
        text += upLink(depth - i, base, kind);
        text += "\">"sv;
        appendHtmlEscaped(text, names[i]);
        text += "</a><span class=\"sep\" aria-hidden=\"true\">/</span>"sv;
    };
    // A link to every level would make each page grow with the square of its depth, and a
    // chain of folders with the cube; the page's address still holds the whole path.
    const std::size_t gap = depth > nearCrumbs + 2 ? depth - 1 - nearCrumbs : 0;
    if (depth > 0) crumb(0);
    if (gap > 0) {
        text += "<span class=\"gap\" title=\""sv;
        text += std::to_string(gap);
        text += " folders\">&#8230;</span><span class=\"sep\" aria-hidden=\"true\">/</span>"sv;
    }
    for (std::size_t i = 1 + gap; i < depth; ++i)
        crumb(i);
    text += "<span aria-current=\"page\">"sv;
    appendHtmlEscaped(text, names[depth]);
    text += "</span></nav>"sv;
    if (depth > 0) {
        text += "<p class=\"up\"><a rel=\"up\" href=\""sv;
        text += upLink(1, base, kind);
        text += "\">Parent folder</a></p>"sv;
    }
    return text;
}

std::string parentRowText(const PageSettings& page, const std::string& base,
                          const std::string& kind) {
    // The empty cells follow the same two settings as the page's columns, so that the row is as
    // wide as the page's settings ask.
    std::string row = "<TR " + page.FolderRow + " ><TD " + page.td1 + " ><A HREF=\"" +
                      upLink(1, base, kind) + "\">..</A></TD>";
    if (page.cFileSize) row += "<TD " + page.td2 + " ></TD>";
    if (page.cDateFileCreated) row += "<TD " + page.td3 + " ></TD>";
    row += "</TR>"sv;
    return row;
}

std::string_view parentRowKeeper(const PageSettings& page) {
    // The default template's sort moves every row after its heading, and a parent row is one
    // of its folder rows. Wrapping its entry point keeps the script of every stored page as it
    // is: the row sits out each sort and goes back first. Written straight after the row, the
    // script finds it as the last row so far.
    static constexpr std::string_view keeper =
        "<SCRIPT Language = \"JavaScript\">\r\n"
        "(function () {\r\n"
        "\tvar oRows = document.getElementsByTagName(\"tr\");\r\n"
        "\tvar oUp = oRows[oRows.length - 1];\r\n"
        "\tvar fSort = window.splitRows;\r\n"
        "\tif (typeof fSort != \"function\") return;\r\n"
        "\tsplitRows = function (iCol, sTable, iStart) {\r\n"
        "\t\tvar oBody = oUp.parentNode;\r\n"
        "\t\toBody.removeChild(oUp);\r\n"
        "\t\tfSort(iCol, sTable, iStart);\r\n"
        "\t\toBody.insertBefore(oUp, oBody.getElementsByTagName(\"tr\")[iStart] || null);\r\n"
        "\t};\r\n"
        "})();\r\n"
        "</SCRIPT>"sv;
    // Only the start template counts: the wrapper takes hold of splitRows the moment it runs,
    // right after that template, and a script in the end template would not have defined it yet.
    return page.htmlStart.find("function splitRows(") != std::string::npos ? keeper : ""sv;
}

// Must stay the same test as `dates` in withWaysUp, whose tag tells the page's script to expect
// these times.
bool wantsTimes(const PageSettings& page) {
    return holds(page, datesMark);
}

std::optional<PageSettings> withWaysUp(const PageSettings& page, const std::string& start,
                                       const std::string& folder, const std::string& base,
                                       const std::string& kind, const PublishOptions& publish) {
    // Comparing lengths is enough because `folder` is either `start` itself or a folder below it.
    const bool top = folder.size() <= start.size();
    const bool trail = holds(page, trailMark);
    const bool dates = holds(page, datesMark);
    const bool parentRow = publish.parentLink && !top;
    // Returning nothing spares a copy of both templates for a page that would come out unchanged.
    if (!trail && !dates && !parentRow) return std::nullopt;
    PageSettings adjusted = page;
    if (trail) {
        const std::string text = trailText(start, folder, base, kind);
        replaceAll(adjusted.htmlStart, trailMark, text);
        replaceAll(adjusted.htmlEnd, trailMark, text);
    }
    if (dates) {
        const std::string meta = "<meta name=\"brevlane-dates\" content=\""s +
                                 (publish.date == DateShown::Modified ? "modified" : "created") +
                                 "\">";
        replaceAll(adjusted.htmlStart, datesMark, meta);
        replaceAll(adjusted.htmlEnd, datesMark, meta);
    }
    // Added once the marks are replaced, so the row's own text is never searched for them. The
    // keeper has to follow the row directly: it takes the last row in the document so far for the
    // parent row.
    if (parentRow) {
        adjusted.htmlStart += parentRowText(page, base, kind);
        adjusted.htmlStart += parentRowKeeper(page);
    }
    return adjusted;
}

} // namespace brevlane
