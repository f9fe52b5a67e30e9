/*
 * Checks the two encoders for names on a page, one for HTML text and one for a URL path segment,
 * by appending each sample to an empty string.
 */
#include "core/pages/PageEscape.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(PageEscape, HtmlEscapingLeavesOnlyTextBehind) {
    // An & in the input is escaped once and the output is not scanned again, so < gives &lt; and
    // not &amp;lt;. The byte \xff, which is not UTF-8, passes unchanged.
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"a&b<c>.txt", "a&amp;b&lt;c&gt;.txt"},
        {"x\"y'z", "x&quot;y&#39;z"},
        {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
        {"'&<>\"", "&#39;&amp;&lt;&gt;&quot;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        appendHtmlEscaped(out, c.name);
        EXPECT_EQ(out, c.shown);
    }
}

TEST(PageEscape, PercentEncodingKeepsOnlyUnreservedBytes) {
    // Encoding goes byte by byte: \xc3\xa9 gives %C3%A9. A slash is encoded too, so a name stays
    // one segment.
    const struct {
        std::string segment;
        std::string encoded;
    } cases[] = {
        {"index.html", "index.html"},
        {"A-Z_a~z.0", "A-Z_a~z.0"},
        {"100% #1?.txt", "100%25%20%231%3F.txt"},
        {"a&b<c>.txt", "a%26b%3Cc%3E.txt"},
        {"x\"y'z", "x%22y%27z"},
        {"x:y", "x%3Ay"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"\xff\xfe", "%FF%FE"},
        {"a+b/c", "a%2Bb%2Fc"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendPercentEncoded(out, c.segment);
        EXPECT_EQ(out, c.encoded);
    }
}

} // namespace
} // namespace brevlane
