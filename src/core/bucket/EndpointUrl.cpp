/*
 * Splits an endpoint URL into scheme, host and base path, and decides whether a bucket name can
 * stand in the host name. Parsing stops at the first problem, with a Failure that quotes the text
 * and says why.
 */
#include "core/bucket/EndpointUrl.h"

#include <cctype>

namespace brevlane {

namespace {

Failure badEndpoint(const std::string& text, const std::string& why) {
    Failure failure{FailureKind::Other, text};
    failure.detail = "the endpoint URL \"" + text + "\" " + why;
    return failure;
}

bool looksLikeIpAddress(const std::string& name) {
    int dots = 0;
    for (char c : name) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

} // namespace

std::expected<EndpointUrl, Failure> parseEndpointUrl(const std::string& text) {
    EndpointUrl url;
    auto colon = text.find("://");
    if (colon == std::string::npos)
        return std::unexpected(badEndpoint(text, "has no http:// or https://"));
    for (char c : text.substr(0, colon))
        url.scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (url.scheme != "http" && url.scheme != "https")
        return std::unexpected(badEndpoint(text, "is neither http:// nor https://"));
    std::string rest = text.substr(colon + 3);
    if (rest.find_first_of("?#") != std::string::npos)
        return std::unexpected(badEndpoint(text, "holds a query or a fragment"));
    auto slash = rest.find('/');
    // Without a slash this is npos, and substr() takes the whole rest as the host.
    url.host = rest.substr(0, slash);
    if (url.host.empty()) return std::unexpected(badEndpoint(text, "names no host"));
    if (url.host.find('@') != std::string::npos)
        return std::unexpected(badEndpoint(text, "holds user information; give keys through "
                                                 "AWS_ACCESS_KEY_ID or a profile"));
    if (slash != std::string::npos) url.basePath = rest.substr(slash);
    // Final slashes go, so a lone "/" becomes an empty base path and a path starting with "/" can
    // be appended without doubling it.
    while (!url.basePath.empty() && url.basePath.back() == '/')
        url.basePath.pop_back();
    return url;
}

// "my.bucket" fits with http but not with https: a wildcard certificate covers a single label, so
// the extra dot would fail the host name check. Upper-case letters and underscores fit with
// neither.
bool fitsInHostName(const std::string& bucket, const std::string& scheme) {
    if (bucket.size() < 3 || bucket.size() > 63 || looksLikeIpAddress(bucket)) return false;
    if (bucket.front() == '-' || bucket.back() == '-' || bucket.front() == '.' ||
        bucket.back() == '.')
        return false;
    for (char c : bucket) {
        bool fits = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    (c == '.' && scheme == "http");
        if (!fits) return false;
    }
    // Two dots in a row would make an empty label, which a host name cannot have.
    return bucket.find("..") == std::string::npos;
}

} // namespace brevlane
