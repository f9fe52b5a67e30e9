/*
 * Checks how a README's bytes become HTML: rendered from Markdown, escaped as plain text, or
 * replaced by a link when there are too many. Many tests compare the exact output; expectInert
 * backs them up by holding each tag against allow-lists, so active markup is still caught if an
 * expected text is wrong. targetsOf and isValidUtf8 look at link targets and encoding where the
 * whole output is not spelled out. The last tests go through readmeHtml, which picks the rendering
 * by format and by the number of bytes read.
 */
#include "core/pages/ReadmeHtml.h"

#include "core/platform/Utf8Sequence.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using Place = std::vector<std::string>;

// Every link and image target of `html`, in order: "href=…" or "src=…".
std::vector<std::string> targetsOf(const std::string& html) {
    // The value ends at the first double quote, which holds because a quote inside a value is
    // written as &quot;. An image with src="p.png" and alt="i" gives the one entry src=p.png.
    static const std::regex attribute(R"re(\b(href|src)="([^"]*)")re");
    std::vector<std::string> targets;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute);
         it != std::sregex_iterator(); ++it)
        targets.push_back((*it)[1].str() + "=" + (*it)[2].str());
    return targets;
}

// Inert: every "<" opens a tag the renderer writes itself, with attributes that run nothing,
// or the comment that stands for dropped raw HTML. Text never holds a "<" of its own.
void expectInert(const std::string& html, const std::string& what) {
    static const std::set<std::string> tags = {
        "div",   "p",     "a",     "img", "em", "strong", "code", "pre",        "ul", "ol",
        "li",    "h1",    "h2",    "h3",  "h4", "h5",     "h6",   "blockquote", "hr", "br",
        "table", "thead", "tbody", "tr",  "th", "td",     "del",  "input"};
    // No event handler and no style is listed, so onmouseover as a real attribute fails, while the
    // same word inside the quoted value of a title does not.
    static const std::set<std::string> attributes = {
        "href", "src", "alt", "title", "class", "checked", "type", "align", "start", "disabled"};
    // Group 1 is the tag name, group 2 the run of attributes. A quoted value may hold no angle
    // bracket, so a match cannot run past the tag's own closing one.
    static const std::regex tag(R"re(</?([a-z0-9]+)((?:\s+[a-z-]+(?:="[^"<>]*")?)*)\s*/?>)re");
    static const std::regex attribute(R"re(\s+([a-z-]+))re");
    static const std::string omitted = "<!-- raw HTML omitted -->";
    for (auto at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, omitted.size(), omitted) == 0) continue;
        std::smatch match;
        // A named copy, because match keeps iterators into it. The cut at 300 bytes bounds the
        // regex's work for each tag; a tag longer than that would be reported as not a tag.
        const std::string rest = html.substr(at, 300);
        // match_continuous pins the match to this <. Without it the search could pass over a stray
        // < and accept a later tag. A failed ASSERT_TRUE returns from this function alone, so the
        // caller goes on to its next case.
        ASSERT_TRUE(std::regex_search(rest, match, tag, std::regex_constants::match_continuous))
            << what << ": not a tag at " << rest;
        EXPECT_TRUE(tags.contains(match[1].str())) << what << ": tag " << match[1];
        const std::string attrs = match[2].str();
        // Attribute names only: values are quoted and hold no quote of their own.
        const std::string names = std::regex_replace(attrs, std::regex(R"re(="[^"]*")re"), "");
        for (auto it = std::sregex_iterator(names.begin(), names.end(), attribute);
             it != std::sregex_iterator(); ++it)
            EXPECT_TRUE(attributes.contains((*it)[1].str())) << what << ": attribute " << (*it)[1];
    }
}

bool isValidUtf8(std::string_view text) {
    while (!text.empty()) {
        // The cast matters where char is signed: there 0xc3 is negative and would count as below
        // 0x80.
        const bool ascii = static_cast<unsigned char>(text.front()) < 0x80;
        const std::size_t length = ascii ? 1 : utf8SequenceLength(text);
        // Zero means that no valid sequence starts here. It has to end the loop, since removing 0
        // bytes would repeat it forever. For caf\xc3\xa9 the steps are 1, 1, 1 and 2 bytes.
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

// Markdown's HTML `inner` in the element that holds a rendered README.
std::string readme(const std::string& inner) {
    return "<div class=\"readme\">\n" + inner + "</div>\n";
}

TEST(ReadmeHtml, HostileMarkdownRendersInert) {
    // place lists the folders from the top of the tree down to the README's own. At {"a"}, ../../
    // passes the top, so the link is dropped and its text stays; at {"a", "b"}, ../../top.md is
    // still inside. Raw HTML depends on where it stands: a script block goes whole, contents
    // included, while inline each tag is replaced by itself and the alert(1) between them stays as
    // text.
    const struct {
        const char* what;
        std::string markdown;
        Place place;
        std::string html;
    } cases[] = {
        {"script block",
         "<script>alert(1)</script>\n\nafter",
         {},
         readme("<!-- raw HTML omitted -->\n<p>after</p>\n")},
        {"inline script",
         "hi <script>alert(1)</script> there",
         {},
         readme("<p>hi <!-- raw HTML omitted -->alert(1)<!-- raw HTML omitted --> there</p>\n")},
        {"image with onerror",
         "<img src=x onerror=alert(1)>",
         {},
         readme("<!-- raw HTML omitted -->\n")},
        {"inline image with onerror",
         "see <img src=x onerror=alert(1)> here",
         {},
         readme("<p>see <!-- raw HTML omitted --> here</p>\n")},
        {"raw anchor",
         "a <a href=\"javascript:alert(1)\">b</a> c",
         {},
         readme("<p>a <!-- raw HTML omitted -->b<!-- raw HTML omitted --> c</p>\n")},
        {"iframe, style, comment",
         "<iframe src=\"https://x\"></iframe>\n\n<style>p{}</style>\n\n<!-- c -->",
         {},
         readme("<!-- raw HTML omitted -->\n<!-- raw HTML omitted -->\n"
                "<!-- raw HTML omitted -->\n")},
        {"javascript: link", "[click](javascript:alert(1))", {}, readme("<p>click</p>\n")},
        {"javascript: image", "![pic](javascript:alert(1))", {}, readme("<p>pic</p>\n")},
        {"javascript: autolink",
         "<javascript:alert(1)>",
         {},
         readme("<p>javascript:alert(1)</p>\n")},
        {"javascript: reference definition",
         "[r][ref] and ![i][ref]\n\n[ref]: javascript:alert(1)",
         {},
         readme("<p>r and i</p>\n")},
        {"entity-encoded scheme",
         "[e](jav&#x61;script:alert(1)) [f](jav&#97;script&colon;alert(2))",
         {},
         readme("<p>e f</p>\n")},
        {"escaped blank in the scheme",
         "[t](<java&#9;script:alert(1)>) [n](<java&#10;script:x>)",
         {},
         readme("<p>t n</p>\n")},
        {"other schemes",
         "[v](VBScript:msgbox) [d](data:text/html,x) [f](file:///etc/passwd)",
         {},
         readme("<p>v d f</p>\n")},
        {"data: image",
         "![d](data:image/svg+xml,%3Csvg%20onload=alert(1)%3E)",
         {},
         readme("<p>d</p>\n")},
        {"above the top",
         "[up](../../secret.txt) ![img](../../../x.png) [root](/etc/passwd)",
         {"a"},
         readme("<p>up img root</p>\n")},
        {"escaped dots and backslashes above the top",
         "[up](%2e%2e/%2e%2e/x) [b](..\\\\..\\\\x)",
         {"a"},
         readme("<p>up b</p>\n")},
        {"up inside the tree",
         "[top](../../top.md) ![pic](../pic.png) [me](../b/)",
         {"a", "b"},
         readme(R"(<p><a href="../../top.md">top</a> <img src="../pic.png" alt="pic" /> )"
                R"(<a href="./">me</a></p>)"
                "\n")},
        {"image in a refused link stays an image",
         "[![i](pic.png)](javascript:b)",
         {},
         readme(R"(<p><img src="pic.png" alt="i" /></p>)"
                "\n")},
        {"refused image in a link is its text",
         "[![i](javascript:a)](page.md)",
         {},
         readme(R"(<p><a href="page.md">i</a></p>)"
                "\n")},
        {"both refused", "[![i](javascript:a)](javascript:b)", {}, readme("<p>i</p>\n")},
        {"in a table cell",
         "| a |\n|---|\n| [x](javascript:y) ![p](../../z) |",
         {"a"},
         readme("<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
                "<td>x p</td>\n</tr>\n</tbody>\n</table>\n")},
        {"quotes in a title",
         "[t](ok.md \"a\\\" onmouseover=\\\"x\")",
         {},
         readme(R"(<p><a href="ok.md" title="a&quot; onmouseover=&quot;x">t</a></p>)"
                "\n")},
        {"web and mail stay",
         "[h](https://example.com/) <mailto:a@example.com> www.example.com",
         {},
         readme(R"(<p><a href="https://example.com/">h</a> )"
                R"(<a href="mailto:a@example.com">mailto:a@example.com</a> )"
                R"(<a href="http://www.example.com">www.example.com</a></p>)"
                "\n")},
        {"a bare javascript: is no autolink",
         "see javascript:alert(1) here",
         {},
         readme("<p>see javascript:alert(1) here</p>\n")},
    };
    for (const auto& c : cases) {
        const std::string html = markdownReadmeHtml(c.markdown, c.place);
        // EXPECT_EQ does not leave the loop, so after a mismatch the inertness check below still
        // runs on the same output.
        EXPECT_EQ(html, c.html) << c.what;
        // Apart from the exact text: whatever the expected texts say, nothing runs.
        expectInert(html, c.what);
    }
}

TEST(ReadmeHtml, GitHubExtensionsRender) {
    // The colons in the table's rule row set the align attributes, :----- for left and -----: for
    // right. Task boxes come out disabled, so a reader of the page cannot tick them.
    EXPECT_EQ(
        markdownReadmeHtml("# Files\n\n| Name | Size |\n|:-----|-----:|\n| a.iso | 4 |\n\n"
                           "~~old~~ new\n\n- [x] built\n- [ ] signed\n",
                           Place{}),
        "<div class=\"readme\">\n"
        "<h1>Files</h1>\n"
        "<table>\n<thead>\n<tr>\n<th align=\"left\">Name</th>\n<th align=\"right\">Size</th>\n"
        "</tr>\n</thead>\n<tbody>\n<tr>\n<td align=\"left\">a.iso</td>\n"
        "<td align=\"right\">4</td>\n</tr>\n</tbody>\n</table>\n"
        "<p><del>old</del> new</p>\n"
        "<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> built</li>\n"
        "<li><input type=\"checkbox\" disabled=\"\" /> signed</li>\n</ul>\n"
        "</div>\n");
}

TEST(ReadmeHtml, PlainTextIsEscapedPreformattedText) {
    // Replacement goes byte by byte: \xed\xa0\x80 gives three U+FFFD and the cut-off \xe2\x82
    // gives two. Empty text gets no extra line break, unlike text that starts with one.
    const struct {
        std::string text;
        std::string html;
    } cases[] = {
        {"a < b && c > d\n<script>alert('x\")</script>\n",
         "<pre class=\"readme\">a &lt; b &amp;&amp; c &gt; d\n"
         "&lt;script&gt;alert(&#39;x&quot;)&lt;/script&gt;\n</pre>\n"},
        {"[link](javascript:x) **not markdown**",
         "<pre class=\"readme\">[link](javascript:x) **not markdown**</pre>\n"},
        // The parser drops one line break after <pre>: the text's own is kept.
        {"\nsecond line", "<pre class=\"readme\">\n\nsecond line</pre>\n"},
        {"", "<pre class=\"readme\"></pre>\n"},
        // Valid sequences stay; each byte that starts none becomes U+FFFD.
        {"caf\xc3\xa9 \xff \xc0\x80 \xed\xa0\x80 \xe2\x82",
         "<pre class=\"readme\">caf\xc3\xa9 \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd "
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd</pre>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainTextReadmeHtml(c.text), c.html) << c.text;
}

TEST(ReadmeHtml, InvalidUtf8MarkdownBecomesValidText) {
    using namespace std::string_literals; // the text holds a NUL byte
    // The s suffix covers the whole joined literal and keeps its full length. Built from a plain
    // char pointer, the string would end at the NUL, and the links and the table after it would go
    // untested.
    const std::string markdown =
        "# caf\xc3\xa9 \xff\n\n"
        "cut \xe2\x82 overlong \xc0\xaf surrogate \xed\xa0\x80 nul \0 end\n\n"
        "[l\xfe](\xff/x.md) ![i](\xc3.png)\n\n"
        "| \xff |\n|---|\n| \xc3 |\n"
        "\xe2"s;
    const std::string html = markdownReadmeHtml(markdown, Place{});
    EXPECT_TRUE(isValidUtf8(html)) << html;
    expectInert(html, "invalid UTF-8");
    EXPECT_NE(html.find("<h1>caf\xc3\xa9 \xef\xbf\xbd</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("nul \xef\xbf\xbd end"), std::string::npos) << html;
    // Bad bytes turn into U+FFFD before the targets are encoded: \xff becomes %EF%BF%BD, the three
    // bytes of U+FFFD, where encoding the raw byte would give %FF.
    EXPECT_EQ(targetsOf(html),
              (std::vector<std::string>{"href=%EF%BF%BD/x.md", "src=%EF%BF%BD.png"}));
}

TEST(ReadmeHtml, DeepNestingRendersWithoutCrashing) {
    // Block quotes, brackets, emphasis and list markers, repeated thousands of times, strain any
    // recursion over the nesting. The exact HTML is not compared: the opening wrapper and the
    // absence of targets show that rendering came to an end with a usable result.
    const std::string cases[] = {
        std::string(10000, '>') + " deep",
        std::string(10000, '[') + "x" + std::string(10000, ']') + "(javascript:y)",
        std::string(10000, '*') + "x" + std::string(10000, '*'),
        std::string(5000, '-') + " " + std::string(5000, '1') + ". x",
    };
    for (const auto& markdown : cases) {
        const std::string html = markdownReadmeHtml(markdown, Place{});
        EXPECT_TRUE(html.starts_with("<div class=\"readme\">\n")) << markdown.substr(0, 10);
        EXPECT_TRUE(targetsOf(html).empty()) << markdown.substr(0, 10);
    }
}

TEST(ReadmeHtml, TheFormatDecidesTheRendering) {
    const std::string text = "# Title <b>";
    EXPECT_EQ(readmeHtml({"README.md", ReadmeFormat::Markdown, 11}, text, Place{}, {}),
              "<div class=\"readme\">\n<h1>Title <!-- raw HTML omitted --></h1>\n</div>\n");
    EXPECT_EQ(readmeHtml({"README", ReadmeFormat::PlainText, 11}, text, Place{}, {}),
              "<pre class=\"readme\"># Title &lt;b&gt;</pre>\n");
}

TEST(ReadmeHtml, AReadmeOverTheLimitIsALinkToIt) {
    // The default limit is 1 MiB, 1,048,576 bytes, and a README of exactly that size is still
    // shown whole.
    const ReadmeOptions defaults;
    EXPECT_TRUE(readmeShownWhole(1024 * 1024, defaults));
    EXPECT_FALSE(readmeShownWhole(1024 * 1024 + 1, defaults));

    const std::string twoMiB(2 * 1024 * 1024, 'x');
    const ReadmeChoice readme{"ReadMe.md", ReadmeFormat::Markdown, twoMiB.size()};
    EXPECT_EQ(readmeHtml(readme, twoMiB, Place{"a"}, defaults),
              "<p class=\"readme\"><a href=\"ReadMe.md\">ReadMe.md</a></p>\n");

    // The bytes read decide, not the listed size: the file may have grown since.
    const ReadmeOptions small{.sizeLimit = 8};
    // The listed size is 1 in both calls; 8 bytes just meet the limit of 8, and 9 pass it.
    EXPECT_EQ(readmeHtml({"README", ReadmeFormat::PlainText, 1}, "12345678", Place{}, small),
              "<pre class=\"readme\">12345678</pre>\n");
    EXPECT_EQ(readmeHtml({"README", ReadmeFormat::PlainText, 1}, "123456789", Place{}, small),
              "<p class=\"readme\"><a href=\"README\">README</a></p>\n");

    // One name, encoded in two ways: in the href # becomes %23, as a raw one would start a
    // fragment, while in the shown text # and the blank stay and the quote, &, < and > become
    // entities.
    EXPECT_EQ(readmeLinkHtml("read me\"<&>#1.txt"),
              "<p class=\"readme\"><a href=\"read%20me%22%3C%26%3E%231.txt\">"
              "read me&quot;&lt;&amp;&gt;#1.txt</a></p>\n");
}

} // namespace
} // namespace brevlane
