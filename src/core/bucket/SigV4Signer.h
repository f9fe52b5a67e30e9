#pragma once

#include "core/bucket/Credentials.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct QueryParameter {
    std::string name;
    std::string value;
};

// An S3 request as AWS Signature Version 4 sees it. Path, query names and values are raw
// bytes; the signer encodes them, and the URL sent must use encodedPath() and
// canonicalQuery() so that it is the text that was signed.
struct S3Request {
    std::string method = "GET";
    // The Host header as sent: "127.0.0.1:8080", "bucket.s3.eu-west-1.amazonaws.com".
    std::string host;
    // "/bucket/a b.txt" (path-style) or "/a b.txt" (virtual-hosted); "/" at least.
    std::string path = "/";
    std::vector<QueryParameter> query; // any order
    // Further headers sent and signed (Content-Type, Cache-Control); names in any case.
    std::vector<HttpHeader> headers;
    std::string payloadSha256; // lower-case hex SHA-256 of the body
};

// The path as the URL carries it: every byte URI-encoded but "/". S3 signs it as it is,
// neither normalised nor encoded twice.
std::string encodedPath(const S3Request& request);

// Names and values URI-encoded, sorted by name then value, joined with "&": both the signed
// form and the query the URL sends.
std::string canonicalQuery(const S3Request& request);

// The canonical request of SigV4 at `amzDate` ("20130524T000000Z"), with the session token
// among the signed headers when there is one. It holds the token: never show it.
std::string canonicalRequest(const S3Request& request, std::string_view amzDate,
                             std::string_view sessionToken);

// The headers to add to `request` so that S3 accepts it from `credentials` in `region` at
// `seconds` since the epoch: x-amz-date, x-amz-content-sha256, x-amz-security-token (with a
// session token) and Authorization.
std::vector<HttpHeader> signRequest(const S3Request& request, const Credentials& credentials,
                                    std::string_view region, std::int64_t seconds);

} // namespace brevlane
