/*
 * Turns the XML of a bucket listing into a page of objects, common prefixes and paging state. A
 * callback gathers the fields of one object at a time and files it when its enclosing element is
 * reported. Checks on the whole answer follow the read, and names are decoded last.
 */
#include "core/bucket/ListingXml.h"

#include "core/bucket/S3Times.h"
#include "core/bucket/UriEncoding.h"
#include "core/bucket/XmlElements.h"

#include <charconv>

namespace brevlane {

std::string unquotedEtag(std::string_view etag) {
    if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
        etag = etag.substr(1, etag.size() - 2);
    return std::string(etag);
}

// The first failed check decides the failure: broken XML, then a wrong root, a bad field, a
// missing token and at last a bad encoding. No partial page is returned.
std::expected<ListedPage, std::string> parseListing(std::string_view xml) {
    ListedPage page;
    ListedObject current;
    std::string problem;
    bool sawRoot = false;
    bool urlEncoded = false;
    auto read = readXmlElements(xml, [&](std::string_view path, std::string_view text) {
        if (path == "ListBucketResult/Contents/Key") {
            current.key = text;
        } else if (path == "ListBucketResult/Contents/Size") {
            auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), current.size);
            // The number must fill the whole text: "12a" stops at "a" and fails, as does empty
            // text.
            if (error != std::errc() || end != text.data() + text.size())
                problem = "a Size that is not a number: " + std::string(text);
        } else if (path == "ListBucketResult/Contents/LastModified") {
            auto seconds = parseIsoTime(text);
            if (!seconds) problem = "a LastModified that is not a time: " + std::string(text);
            current.lastModified = seconds.value_or(0);
        } else if (path == "ListBucketResult/Contents/ETag") {
            current.etag = unquotedEtag(text);
        } else if (path == "ListBucketResult/Contents") {
            // This relies on an element being reported after its children. The reset keeps a field
            // missing from the next object from inheriting this one's value.
            page.objects.push_back(std::move(current));
            current = ListedObject{};
        } else if (path == "ListBucketResult/CommonPrefixes/Prefix") {
            page.commonPrefixes.emplace_back(text);
        } else if (path == "ListBucketResult/IsTruncated") {
            page.truncated = text == "true";
        } else if (path == "ListBucketResult/NextContinuationToken") {
            page.nextContinuationToken = text;
        } else if (path == "ListBucketResult/EncodingType") {
            urlEncoded = text == "url";
        } else if (path == "ListBucketResult") {
            sawRoot = true;
        }
    });
    if (!read) return std::unexpected("the listing is not XML: " + read.error());
    if (!sawRoot) return std::unexpected(std::string("the answer is not a ListBucketResult"));
    if (!problem.empty()) return std::unexpected("the listing holds " + problem);
    // `S3Client::list` ends on an empty token, so without this check a cut listing would pass for
    // a complete one.
    if (page.truncated && page.nextContinuationToken.empty())
        return std::unexpected(
            std::string("the listing is cut short but gives no continuation token"));
    // Decoding waits until here because EncodingType may come after the keys it applies to.
    if (urlEncoded) {
        auto decode = [&](std::string& text) {
            auto decoded = decodeListedKey(text);
            if (!decoded)
                problem = "a key that is not URL-encoded: " + text;
            else
                text = std::move(*decoded);
        };
        for (auto& object : page.objects)
            decode(object.key);
        for (auto& prefix : page.commonPrefixes)
            decode(prefix);
        if (!problem.empty()) return std::unexpected("the listing holds " + problem);
    }
    return page;
}

} // namespace brevlane
