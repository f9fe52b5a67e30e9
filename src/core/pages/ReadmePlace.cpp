/*
 * Places a README's HTML in a page's templates by plain text search, without parsing them.
 * placeReadme edits the PageSettings it is given: marks in either template are all replaced, and
 * only when holdsReadmeMark finds none does lastTableTag choose the spot in the start template.
 */
#include "core/pages/ReadmePlace.h"

#include "core/platform/AsciiText.h"

namespace brevlane {

namespace {

void replaceAll(std::string& text, std::string_view mark, const std::string& by) {
    // The search goes on behind the inserted text, so a mark inside `by` is not expanded again and
    // the loop ends.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

// Where the last "<table" tag of `text` starts (any ASCII case), if it has one.
std::size_t lastTableTag(const std::string& text) {
    const std::string upper = upperAscii(text);
    for (std::size_t at = upper.rfind("<TABLE"); at != std::string::npos;
         at = at == 0 ? std::string::npos : upper.rfind("<TABLE", at - 1)) {
        // Six is the length of "<TABLE". A longer name such as "<tablecell>" is not the tag, so
        // the search moves on to the left.
        const std::size_t after = at + 6;
        if (after == upper.size()) return std::string::npos;
        const char next = upper[after];
        if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' ||
            next == '/' || next == '\f')
            return at;
    }
    return std::string::npos;
}

} // namespace

bool holdsReadmeMark(const PageSettings& page) {
    return page.htmlStart.find(readmeMark) != std::string::npos ||
           page.htmlEnd.find(readmeMark) != std::string::npos;
}

void placeReadme(PageSettings& page, const std::string& readmeHtml) {
    if (holdsReadmeMark(page)) {
        replaceAll(page.htmlStart, readmeMark, readmeHtml);
        replaceAll(page.htmlEnd, readmeMark, readmeHtml);
        return;
    }
    if (readmeHtml.empty()) return;
    const std::size_t table = lastTableTag(page.htmlStart);
    if (table == std::string::npos)
        page.htmlStart += readmeHtml;
    else
        page.htmlStart.insert(table, readmeHtml);
}

} // namespace brevlane
