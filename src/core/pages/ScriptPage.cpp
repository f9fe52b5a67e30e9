/*
 * Builds the text of an ASP page whose VBScript lists the folder each time the server runs it, so
 * names, sizes and dates are expressions here and not values. scriptPageText joins the templates,
 * the fixed script lines and the row pieces from the helpers with CR LF. Text that ends up inside
 * a VBScript literal goes through vbStringContent first; HTML that is to stand outside the script
 * has scriptPageStaticHtml instead.
 */
#include "core/pages/ScriptPage.h"

#include "core/pages/PageEscape.h"
#include "core/pages/ScriptRules.h"

#include <string_view>

namespace brevlane {

namespace {

constexpr std::string_view crlf = "\r\n";
// Upper case here and in each term of scriptFileTypeCondition makes the type test ignore case.
constexpr std::string_view extensionOfItem = "UCase(objFSO.GetExtensionName(objItem.Name))";
// URLEncode writes a blank as "+", which in a path would mean a real plus. A real plus is already
// "%2B" by then, so the replacement cannot confuse the two: "a b+c" becomes "a+b%2Bc", then
// "a%20b%2Bc".
constexpr std::string_view itemLink = R"(<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>)";
constexpr std::string_view itemName = "<%=Server.HTMLEncode(objItem.Name)%>";

// A hidden column gives an empty string, which still takes its place among the page's lines and so
// leaves a blank line.
std::string sizeCell(bool show, const std::string& attributes) {
    if (!show) return {};
    return "<TD " + attributes + " ><%=objItem.Size%></TD>";
}

// Twelve lines; `set` names the variable set ("1" for folders, "2" for files), which the
// page declares once each.
std::string dateCell(bool show, const std::string& attributes, std::string_view set,
                     DateShown shown) {
    if (!show) return {};
    const std::string month = "sMonth" + std::string(set);
    const std::string day = "sDay" + std::string(set);
    const std::string year = "sYear" + std::string(set);
    const std::string date = "sDate" + std::string(set);
    std::string cell = "<TD " + attributes + " ><%";
    // The script cuts the date's text by position, which fits a two-digit day, a two-digit month
    // and a four-digit year with one separator between them: "05/11/2023" gives day 05, month 11
    // and year 2023, and is written as "11/05/2023".
    for (const std::string& line : {
             "Dim " + month,
             "Dim " + day,
             "Dim " + year,
             "Dim " + date,
             date + (shown == DateShown::Modified ? " = objItem.DateLastModified"
                                                  : " = objItem.DateCreated"),
             day + " = Left(" + date + ", 2)",
             month + " = Mid(" + date + ", 4, 2)",
             year + " = Mid(" + date + ", 7, 4)",
             "Response.Write (" + month + " & \"/\" & " + day + " & \"/\" & " + year + ")",
             std::string("%>"),
             std::string("</TD>"),
         }) {
        // The line end goes before each line, so the cell ends without one and scriptPageText adds
        // it when joining.
        cell += crlf;
        cell += line;
    }
    return cell;
}

// The part of a folder's link behind its name, leading to the page inside it: base "index" and
// kind "asp" give "/index.asp".
std::string folderLinkTail(const std::string& base, const std::string& kind) {
    std::string tail = "/";
    appendPercentEncoded(tail, base);
    tail += '.';
    appendPercentEncoded(tail, kind);
    return tail;
}

} // namespace

std::string scriptRelativePath(const std::string& folder) {
    // The last character is dropped without a look at it, so `folder` has to end in "/".
    // "/docs/api/" becomes "/docs/api" and then "../api", which from a page in that folder is the
    // folder itself; "/" becomes empty and has no slash left to find.
    const std::string_view trimmed =
        std::string_view(folder).substr(0, folder.empty() ? 0 : folder.size() - 1);
    const auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return {};
    return "../" + std::string(trimmed.substr(slash + 1));
}

std::string vbStringContent(const std::string& text) {
    std::string content;
    content.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            content += "\"\"";
        } else if (text[i] == '\r') {
            // A line end would end the statement in the middle of the literal.
            content += "\" & vbCr & \"";
        } else if (text[i] == '\n') {
            // The literal is closed, joined with the constant and opened again, so the result only
            // works between the quotes the caller writes around it.
            content += "\" & vbLf & \"";
        } else if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '>') {
            // ASP ends a script block at the first "%>", even inside a string.
            content += "%\" & \"";
        } else {
            // The ">" of a split "%>" arrives here on the next pass: a%>b, once quoted, reads "a%"
            // & ">b".
            content += text[i];
        }
    }
    return content;
}

std::string scriptPageStaticHtml(const std::string& html) {
    std::string text;
    text.reserve(html.size());
    for (std::size_t i = 0; i < html.size(); ++i) {
        const std::string_view rest = std::string_view(html).substr(i);
        // Only the "<" is used up. The "%" behind it is looked at again on the next pass, so "<%>"
        // has both its ends replaced and becomes "&lt;%&gt;".
        if (rest.starts_with("<%") || rest.starts_with("<!--#")) {
            text += "&lt;";
        } else if (rest.starts_with("%>")) {
            text += "%&gt;";
            ++i;
        } else {
            text += html[i];
        }
    }
    return text;
}

std::string scriptFileTypeCondition(const std::vector<std::string>& fileList) {
    const auto term = [](const std::string& entry) {
        return "UCase(\"" + vbStringContent(entry) + "\")";
    };
    // The caller puts the extension and " = " in front, so with no list the extension is compared
    // with itself and every file passes.
    if (fileList.empty()) return std::string(extensionOfItem);
    if (fileList.size() == 1) return term(fileList.front());
    std::string condition;
    // Each entry goes in front of what is there, so the terms end up in reverse order and the
    // first entry's term is followed by a comparison with nothing to its right.
    for (const std::string& entry : fileList)
        condition = term(entry) + " Or " + std::string(extensionOfItem) + " = " + condition;
    // Drops the trailing " Or ... = " of the first entry, keeping the blank after its term.
    if (condition.find("Or UCase") != std::string::npos) {
        // For "A" and "B" the text ends in UCase("A") Or ... = , and the last quote and bracket
        // are those of "A". Keeping three characters from there leaves the quote, the bracket and
        // one blank. extensionOfItem holds no quote, so it cannot be matched by mistake.
        const auto last = condition.rfind("\")");
        if (last != std::string::npos) condition.resize(std::min(condition.size(), last + 3));
    }
    return condition;
}

std::string scriptPageText(const PageSettings& page, const std::string& folder,
                           const std::string& base, const std::string& kind, bool showSize,
                           bool showDate, DateShown date, const FolderRules* rules) {
    // The rules' test wraps each row: the function once, a condition at each loop.
    const std::string listed = rules ? std::string(scriptListedFunction) : std::string();
    // The optional parts bring their own line ends and are glued to neighbouring pieces, so the
    // number of pieces is the same with and without rules.
    const std::string rulesFunction = rules ? "\r\n" + scriptRulesFunction(*rules) : "";
    const std::string folderTest = rules ? "\r\nIf " + listed + "(objItem.Name, True) Then" : "";
    const std::string folderTestEnd = rules ? "End If\r\n" : "";
    // "Or" binds looser than "And": the type test goes in brackets.
    const std::string typeTest =
        std::string(extensionOfItem) + " = " + scriptFileTypeCondition(page.FileList);
    // Without the brackets, a file matching any type but the first would be listed even where the
    // rules leave it out.
    const std::string fileTest =
        rules ? listed + "(objItem.Name, False) And (" + typeTest + ")" : typeTest;
    // The script block opened before the first Next is still open where splitText goes in, and the
    // file loop follows it as script, so splitText has to close and reopen the block around any
    // HTML it holds.
    const std::string lines[] = {
        page.htmlStart,
        "<%",
        "Dim objFSO",
        "Dim objRootFolder",
        "Dim objItem",
        "Dim i",
        "Dim fName",
        "Dim sLoc" + rulesFunction,
        R"(Set objFSO = Server.CreateObject("Scripting.FileSystemObject"))",
        "Set objRootFolder = objFSO.GetFolder(Server.Mappath(\"" +
            vbStringContent(scriptRelativePath(folder)) + "\"))",
        "For Each objItem In objRootFolder.SubFolders" + folderTest + "%>",
        "<TR " + page.FolderRow + " ><TD " + page.td1 + " ><A HREF=\"" + std::string(itemLink) +
            folderLinkTail(base, kind) + "\">" + std::string(itemName) + "</A></TD>",
        sizeCell(showSize, page.td2),
        dateCell(showDate, page.td3, "1", date),
        "</TR>",
        "<%" + folderTestEnd + "Next",
        page.splitText,
        "",
        "For Each objItem In objRootFolder.Files ",
        "If " + fileTest + " Then %>",
        "<TR " + page.FileRow + " ><TD " + page.td4 + " ><A HREF=\"" + std::string(itemLink) +
            "\">" + std::string(itemName) + "</A></TD>",
        sizeCell(showSize, page.td5),
        dateCell(showDate, page.td6, "2", date),
        "</TR>",
        "<%End If",
        "Next",
        "Set objFSO = nothing",
        "Set objRootFolder = nothing",
        "Set objItem = nothing%>",
        page.htmlEnd,
    };
    static_assert(std::size(lines) == 30);
    std::string text;
    for (const std::string& line : lines) {
        // The first piece is told by its address: a test for empty `text` would lose the line end
        // after an empty htmlStart.
        if (&line != &lines[0]) text += crlf;
        text += line;
    }
    return text;
}

} // namespace brevlane
