#include "core/pages/ReadmeTarget.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace brevlane {
namespace {

using Place = std::vector<std::string>;
constexpr auto refused = std::nullopt;

struct TargetCase {
    std::string url;
    Place place;
    std::optional<std::string> written;
};

void expectTargets(const std::vector<TargetCase>& cases, TargetUse use) {
    for (const auto& c : cases)
        EXPECT_EQ(checkedTarget(c.url, c.place, use), c.written)
            << "\"" << c.url << "\" in " << c.place.size() << " levels";
}

TEST(ReadmeTarget, SchemesOtherThanTheWebAndMailAreNoTargets) {
    expectTargets(
        {
            {"http://example.com/a?b#c", {}, "http://example.com/a?b#c"},
            {"HTTPS://Example.com/", {"a"}, "HTTPS://Example.com/"},
            {"mailto:someone@example.com", {}, "mailto:someone@example.com"},
            // As browsers read them: line breaks and tabs out, ends trimmed.
            {" https://exa\nmple.com/\t", {}, "https://example.com/"},
            {"javascript:alert(1)", {}, refused},
            {"JaVaScRiPt:alert(1)", {}, refused},
            {"vbscript:msgbox(1)", {}, refused},
            {"data:text/html;base64,PHNjcmlwdD4=", {}, refused},
            {"data:image/png;base64,iVBORw0KGgo=", {}, refused},
            {"file:///etc/passwd", {}, refused},
            {"FILE://host/share", {}, refused},
            {"ftp://example.com/x", {}, refused},
            {"c:/windows/x.png", {}, refused},
            // Blanks and control bytes inside or before a scheme do not hide it.
            {"java\tscript:alert(1)", {}, refused},
            {"java\nscript:alert(1)", {}, refused},
            {" \x01\x7f javascript:alert(1)", {}, refused},
            {"java\x01script:alert(1)", {}, refused},
            {"ht\x01tp://example.com/", {}, refused},
            // Without the two slashes a browser takes http: as relative to the page.
            {"http:../../../x", {"a"}, refused},
            {"https:x", {}, refused},
            {"http:\\\\example.com\\", {}, "http:\\\\example.com\\"},
        },
        TargetUse::Link);
}

TEST(ReadmeTarget, ImagesComeFromTheWebOrTheTreeOnly) {
    expectTargets(
        {
            {"https://example.com/x.png", {}, "https://example.com/x.png"},
            {"mailto:someone@example.com", {}, refused},
            {"javascript:alert(1)", {}, refused},
            {"data:image/svg+xml,<svg onload=alert(1)>", {}, refused},
            {"pics/x.png", {"a"}, "pics/x.png"},
            {"../x.png", {"a"}, "../x.png"},
            {"../../x.png", {"a"}, refused},
        },
        TargetUse::Image);
}

TEST(ReadmeTarget, RelativeTargetsStayInsideTheTree) {
    expectTargets(
        {
            {"guide.md", {}, "guide.md"},
            {"docs/guide.md", {"a", "b"}, "docs/guide.md"},
            {"docs/", {"a"}, "docs/"},
            {"./docs/./guide.md", {}, "docs/guide.md"},
            // "../" is fine as long as the top is not passed.
            {"../x.png", {"a", "b"}, "../x.png"},
            {"../../x.png", {"a", "b"}, "../../x.png"},
            {"../../../x.png", {"a", "b"}, refused},
            {"../x.png", {}, refused},
            {"..", {"a"}, "../"},
            {"../..", {"a"}, refused},
            {"sub/../../x", {"a"}, "../x"},
            {"sub/../../../x", {"a"}, refused},
            // Going up and back down comes out as the shortest way.
            {"../b/x.png", {"a", "b"}, "x.png"},
            {"../../a/c/", {"a", "b"}, "../c/"},
            {".", {"a"}, "./"},
            {"", {"a"}, ""},
            // The page itself.
            {"#install", {"a"}, "#install"},
            {"?sort=name", {}, "?sort=name"},
            // Query and fragment are kept; their dots are no path.
            {"../x?a=../../..#../..", {"a"}, "../x?a=../../..#../.."},
            // Escaped dots and slashes count as servers decode them.
            {"%2e%2e/%2E%2e/x", {"a"}, refused},
            {".%2e/x", {"a"}, "../x"},
            {"..%2f..%2fx", {"a"}, refused},
            {"..%5c..%5cx", {"a"}, refused},
            // Browsers take "\" for "/".
            {"..\\..\\x", {"a"}, refused},
            {"..\\x", {"a"}, "../x"},
            // From the server's root or another host: outside the tree.
            {"/etc/passwd", {"a"}, refused},
            {"//evil.example/x", {"a"}, refused},
            {"\\\\evil.example\\x", {"a"}, refused},
            {"%2fetc", {"a"}, refused},
            // Written back encoded, so an escaped scheme stays a file name.
            {"%6Aavascript:alert(1)", {}, "javascript%3Aalert%281%29"},
            {"x/%6Aavascript:alert(1)", {}, "x/javascript%3Aalert%281%29"},
            {"a b/c#d.txt", {}, "a%20b/c#d.txt"},
            {"a%20b/100%25.txt", {}, "a%20b/100%25.txt"},
            {"caf\xc3\xa9/\xff.md", {}, "caf%C3%A9/%FF.md"},
            {"x%zz", {}, "x%25zz"},
            // The folder's own names are compared as the bytes they are.
            {"../../a%20b/c%23d/x", {"a b", "c#d"}, "x"},
            {"../c%23d/x", {"a b", "c#d"}, "x"},
            {"../c%23e/x", {"a b", "c#d"}, "../c%23e/x"},
        },
        TargetUse::Link);
}

} // namespace
} // namespace brevlane
