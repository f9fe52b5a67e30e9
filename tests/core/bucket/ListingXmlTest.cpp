/*
 * Feeds small hand-written answers to parseListing() and compares the outcome as text. result()
 * and contents() build the XML, and shown() flattens either a page or a failure into one string,
 * so a single table can hold good and bad answers alike. Keys, prefixes and the continuation token
 * come out in a fixed order, whatever their order in the XML.
 */
#include "core/bucket/ListingXml.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

std::string result(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">" +
           inner + "</ListBucketResult>";
}

// The size is text, not a number, so that a case can pass "-1" or 18446744073709551615, the
// largest value of 64 unsigned bits.
std::string contents(const std::string& key, const std::string& size = "1") {
    return "<Contents><Key>" + key +
           "</Key><LastModified>2026-12-01T10:00:00.000Z</LastModified>"
           "<ETag>&quot;9e107d9d372bb6826bd81d3542a419d6&quot;</ETag><Size>" +
           size + "</Size><StorageClass>STANDARD</StorageClass></Contents>";
}

// One line per key and prefix, "key|size|lastModified|etag" and "prefix/", or the failure.
std::string shown(const std::expected<ListedPage, std::string>& page) {
    // A failure becomes text too, with a start that no page in the table produces.
    if (!page) return "fails: " + page.error();
    std::string out;
    for (const auto& object : page->objects)
        out += object.key + "|" + std::to_string(object.size) + "|" +
               std::to_string(object.lastModified) + "|" + object.etag + "\n";
    for (const auto& prefix : page->commonPrefixes)
        out += prefix + "\n";
    if (page->truncated) out += "more from " + page->nextContinuationToken + "\n";
    return out;
}

TEST(ListingXml, readsAnswers) {
    // The part that the objects from contents() share: 2026-12-01T10:00:00Z in Unix seconds, and
    // the ETag without the quotes that the XML holds as &quot;.
    const std::string etag = "|1796119200|9e107d9d372bb6826bd81d3542a419d6\n";
    // The first two cases differ in EncodingType, which decides how a key is read: with "url", %2B
    // gives a plus and + gives a space, while without it 100%25+x keeps its characters and only
    // the XML entities are resolved.
    struct Case {
        std::string name;
        std::string xml;
        std::string expected;
    } cases[] = {
        {"url-encoded keys are decoded, a + being a space",
         result("<EncodingType>url</EncodingType>" + contents("a%20b%2Bc+d%25%E6%97%A5") +
                "<CommonPrefixes><Prefix>x%2Fy%3F/</Prefix></CommonPrefixes>"),
         "a b+c d%\xE6\x97\xA5|1" + etag + "x/y?/\n"},
        {"raw keys from a server that ignored the encoding stay as they are",
         result(contents("100%25+x &lt;b&gt;")), "100%25+x <b>|1" + etag},
        {"a cut-short answer carries its token",
         result("<IsTruncated>true</IsTruncated><NextContinuationToken>1ue/+=</"
                "NextContinuationToken>" +
                contents("k", "18446744073709551615")),
         "k|18446744073709551615" + etag + "more from 1ue/+=\n"},
        {"an empty bucket", result("<KeyCount>0</KeyCount><IsTruncated>false</IsTruncated>"), ""},
        {"a cut-short answer without a token", result("<IsTruncated>true</IsTruncated>"),
         "fails: the listing is cut short but gives no continuation token"},
        {"a broken escape", result("<EncodingType>url</EncodingType>" + contents("a%2")),
         "fails: the listing holds a key that is not URL-encoded: a%2"},
        {"a size that is not a number", result(contents("k", "-1")),
         "fails: the listing holds a Size that is not a number: -1"},
        {"an error document", "<Error><Code>AccessDenied</Code></Error>",
         "fails: the answer is not a ListBucketResult"},
        {"not XML", "<ListBucketResult><Contents>", "fails: the listing is not XML: "},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string text = shown(parseListing(entry.xml));
        // An expected text ending in ": " is only the start of the message, because the XML
        // parser's own words follow it. The others must match whole.
        if (entry.expected.ends_with(": "))
            EXPECT_TRUE(text.starts_with(entry.expected)) << text;
        else
            EXPECT_EQ(text, entry.expected);
    }
}

} // namespace
} // namespace brevlane
