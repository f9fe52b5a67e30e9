/*
 * Signs S3 requests with AWS Signature Version 4. The request is reduced to a canonical text of
 * method, path, query, headers and payload hash; that text's hash, with the time and scope, is
 * signed by a key derived from the secret. The result is the set of headers the sender must add.
 * The server rebuilds the same text from what it receives, so whatever is sent must match what was
 * signed here.
 */
#include "core/bucket/SigV4Signer.h"

#include "core/bucket/Digest.h"
#include "core/bucket/S3Times.h"
#include "core/bucket/UriEncoding.h"

#include <algorithm>
#include <cctype>

namespace brevlane {

namespace {

constexpr std::string_view algorithm = "AWS4-HMAC-SHA256";
constexpr std::string_view service = "s3";

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast matters: `tolower` is undefined for the negative values a plain `char` can hold.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// SigV4's Trimall: no blanks around the value, runs of blanks inside as one space.
std::string trimmedValue(std::string_view value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written before the next other character, so
            // leading and trailing ones vanish: "  a   b " becomes "a b".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Lower-cased names, sorted; a name given twice holds its values joined by ",".
std::vector<HttpHeader> canonicalHeaders(const S3Request& request, std::string_view amzDate,
                                         std::string_view sessionToken) {
    std::vector<HttpHeader> headers;
    headers.push_back({"host", request.host});
    headers.push_back({"x-amz-content-sha256", request.payloadSha256});
    headers.push_back({"x-amz-date", std::string(amzDate)});
    if (!sessionToken.empty())
        headers.push_back({"x-amz-security-token", std::string(sessionToken)});
    for (const auto& header : request.headers)
        headers.push_back({lower(header.name), trimmedValue(header.value)});
    // Stable, so that the values of a repeated name are joined in the order they were given.
    // Sorting also puts equal names side by side, which the merge below needs.
    std::stable_sort(headers.begin(), headers.end(),
                     [](const HttpHeader& a, const HttpHeader& b) { return a.name < b.name; });
    std::vector<HttpHeader> merged;
    for (auto& header : headers) {
        if (!merged.empty() && merged.back().name == header.name)
            merged.back().value += "," + header.value;
        else
            merged.push_back(std::move(header));
    }
    return merged;
}

// A PUT with a Content-Type and no session token gives
// "content-type;host;x-amz-content-sha256;x-amz-date".
std::string signedHeaderNames(const std::vector<HttpHeader>& headers) {
    std::string names;
    for (const auto& header : headers) {
        if (!names.empty()) names += ';';
        names += header.name;
    }
    return names;
}

std::string canonicalFrom(const S3Request& request, const std::vector<HttpHeader>& headers) {
    // An empty query still takes up its line.
    std::string text =
        request.method + '\n' + encodedPath(request) + '\n' + canonicalQuery(request) + '\n';
    for (const auto& header : headers)
        text += header.name + ':' + header.value + '\n';
    // Each header ends its own line, so this newline makes the empty line SigV4 wants after them.
    text += '\n' + signedHeaderNames(headers) + '\n' + request.payloadSha256;
    return text;
}

} // namespace

// `S3Client` puts this same text in the URL. An empty path counts as "/".
std::string encodedPath(const S3Request& request) {
    return uriEncode(request.path.empty() ? "/" : request.path, true);
}

std::string canonicalQuery(const S3Request& request) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& parameter : request.query)
        pairs.emplace_back(uriEncode(parameter.name, false), uriEncode(parameter.value, false));
    // The order is that of the encoded names, then values, as SigV4 asks. A listing's "list-type"
    // and "encoding-type" come out as "encoding-type=url&list-type=2".
    std::sort(pairs.begin(), pairs.end());
    std::string text;
    for (const auto& [name, value] : pairs) {
        if (!text.empty()) text += '&';
        text += name + '=' + value;
    }
    return text;
}

// Gives the text `signRequest` hashes for the same date and token.
std::string canonicalRequest(const S3Request& request, std::string_view amzDate,
                             std::string_view sessionToken) {
    return canonicalFrom(request, canonicalHeaders(request, amzDate, sessionToken));
}

std::vector<HttpHeader> signRequest(const S3Request& request, const Credentials& credentials,
                                    std::string_view region, std::int64_t seconds) {
    const std::string date = amzDate(seconds);
    // Scope and key must use the day of the very `date` that is signed, so both are cut from one
    // string, not from a second clock reading.
    const std::string day = date.substr(0, 8);
    const auto headers = canonicalHeaders(request, date, credentials.sessionToken);
    const std::string scope =
        day + '/' + std::string(region) + '/' + std::string(service) + "/aws4_request";
    const std::string toSign = std::string(algorithm) + '\n' + date + '\n' + scope + '\n' +
                               sha256Hex(canonicalFrom(request, headers));
    // Each raw digest is the key of the next HMAC, in the fixed order day, region, service,
    // "aws4_request". Only the final signature is turned into hex.
    std::string key = hmacSha256("AWS4" + credentials.secretAccessKey, day);
    key = hmacSha256(key, region);
    key = hmacSha256(key, service);
    key = hmacSha256(key, "aws4_request");
    const std::string signature = lowerHex(hmacSha256(key, toSign));

    // The host is signed but not among these, so the sender must set it to `request.host`.
    std::vector<HttpHeader> added{{"x-amz-date", date},
                                  {"x-amz-content-sha256", request.payloadSha256}};
    // Same condition as in `canonicalHeaders`, so the token is sent exactly when it is signed.
    if (!credentials.sessionToken.empty())
        added.push_back({"x-amz-security-token", credentials.sessionToken});
    added.push_back({"Authorization", std::string(algorithm) +
                                          " Credential=" + credentials.accessKeyId + '/' + scope +
                                          ", SignedHeaders=" + signedHeaderNames(headers) +
                                          ", Signature=" + signature});
    return added;
}

} // namespace brevlane
