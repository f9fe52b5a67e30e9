#pragma once

#include "core/bucket/BucketAccess.h"
#include "core/bucket/BucketObjects.h"
#include "core/bucket/CurlSession.h"
#include "core/bucket/UtcClock.h"
#include "core/platform/Failure.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

struct S3ClientOptions {
    // Default: 10: seconds to wait for a connection.
    long connectTimeoutSeconds = 10;
    // Default: 60: a request during which no byte moves for this many seconds fails.
    long stallTimeoutSeconds = 60;
    // Default: 5: tries of a request that met 500, 502, 503, 504, 429 (SlowDown among them) or
    // no answer at all; S3 asks clients to try such requests again later.
    int tries = 5;
    // Default: 200 ms: the wait before the second try, doubled before each further one, each
    // wait drawn at random between half and all of it so that parallel clients spread out.
    std::chrono::milliseconds firstBackoff{200};
    // Default: none: every try is made. Once it holds true, a try that failed is not made
    // again and a listing asks for no further answer: a run asked to stop starts no request
    // after it.
    const std::atomic<bool>* stop = nullptr;
};

struct ListOptions {
    std::string prefix;    // Default: empty: the whole bucket
    std::string delimiter; // Default: empty: every key below the prefix, no common prefixes
    // Default: 0: the server's page size (1,000 on AWS); a smaller one for tests.
    int maxKeys = 0;
};

// What a PUT answer tells of the object written.
struct PutAnswer {
    std::string etag;                         // without quotes
    std::optional<std::int64_t> lastModified; // from Last-Modified, which AWS does not send
};

struct PutOptions {
    std::string contentType = "application/octet-stream"; // Default: application/octet-stream
    std::string cacheControl;                             // Default: empty: no Cache-Control header
};

// The S3 operations Brevlane needs on one bucket, each request signed with the project's own
// SigV4 signer and sent over one kept-alive libcurl connection: not for two threads at once,
// a client per thread. Failures are values: 403 permission denied, 404 path not found, other
// answers and transport failures `Other` with the status, S3's code and message, or curl's
// reason in the detail; the path is "s3://bucket/key". No failure or message holds a secret.
class S3Client {
public:
    static std::expected<S3Client, Failure> open(BucketAccess access, const UtcClock& clock,
                                                 S3ClientOptions options = {});

    // One ListObjectsV2 answer from `continuationToken` on (empty: the first), keys decoded.
    std::expected<ListedPage, Failure> listPage(const ListOptions& options,
                                                const std::string& continuationToken);
    // Every answer of the listing in turn, following continuation tokens to the end; stops
    // at the first failure, whose answers before it have been handed over already, or once
    // the options' stop holds.
    std::expected<void, Failure> list(const ListOptions& options,
                                      const std::function<void(ListedPage&&)>& onPage);

    // Writes `body` as `key`; the ETag the answer gives (without quotes).
    std::expected<std::string, Failure> put(const std::string& key, std::string_view body,
                                            const PutOptions& options = {});
    // The same, with the Last-Modified of the answer when it gives one.
    std::expected<PutAnswer, Failure> write(const std::string& key, std::string_view body,
                                            const PutOptions& options = {});
    // The object's bytes.
    std::expected<std::string, Failure> get(const std::string& key);
    std::expected<ObjectHead, Failure> head(const std::string& key);

    // Makes the bucket (in the store's default location): for setting up tests and stores.
    std::expected<void, Failure> createBucket();

    const BucketAccess& access() const { return access_; }

private:
    S3Client(BucketAccess access, const UtcClock& clock, CurlSession session,
             S3ClientOptions options);

    struct Call {
        std::string method;
        std::string key; // empty: the bucket itself
        std::vector<QueryParameter> query;
        std::vector<HttpHeader> headers;
        std::string_view body;
    };
    // The signed request sent; an answer of any status, or the transport's failure.
    std::expected<HttpAnswer, Failure> send(const Call& call);
    // One try, its body's SHA-256 (lower-case hex) given.
    std::expected<HttpAnswer, Failure> sendOnce(const Call& call, const std::string& payloadSha256);
    std::string resource(const std::string& key) const;

    BucketAccess access_;
    const UtcClock* clock_;
    CurlSession session_;
    S3ClientOptions options_;
};

} // namespace brevlane
