/*
 * Carries out bucket operations as signed HTTP requests. Each operation describes its request as a
 * `Call`; `send` repeats it while the outcome is worth another try, and `sendOnce` builds the
 * address, signs it and hands it to the shared session. The operations then turn a 200 into their
 * result and any other status into a `Failure`. Listing runs page by page, each page's token
 * leading to the next.
 */
#include "core/bucket/S3Client.h"

#include "core/bucket/Digest.h"
#include "core/bucket/ListingXml.h"
#include "core/bucket/S3Failure.h"
#include "core/bucket/S3Times.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <thread>

namespace brevlane {

namespace {

// Answers S3 means to be tried again: internal errors, throttling (503 SlowDown, 429).
bool worthTryingAgain(long status) {
    return status == 500 || status == 502 || status == 503 || status == 504 || status == 429;
}

// For failures that come without an S3 error answer: no transport, or a 200 whose content can't be
// used.
Failure failureAt(const std::string& resource, std::string detail) {
    Failure failure{FailureKind::Other, resource};
    failure.detail = std::move(detail);
    return failure;
}

} // namespace

// The client keeps a pointer to `clock`, which must therefore outlive it. The session is opened
// before `access` is moved, as both it and the failure text still read from `access`.
std::expected<S3Client, Failure> S3Client::open(BucketAccess access, const UtcClock& clock,
                                                S3ClientOptions options) {
    auto session = CurlSession::open(
        CurlOptions{access.caBundle, options.connectTimeoutSeconds, options.stallTimeoutSeconds});
    if (!session) return std::unexpected(failureAt("s3://" + access.bucket, session.error()));
    return S3Client(std::move(access), clock, std::move(*session), options);
}

S3Client::S3Client(BucketAccess access, const UtcClock& clock, CurlSession session,
                   S3ClientOptions options)
    : access_(std::move(access)), clock_(&clock), session_(std::move(session)), options_(options) {}

std::string S3Client::resource(const std::string& key) const {
    return "s3://" + access_.bucket + "/" + key;
}

// Each try is signed anew: a signature holds its time.
std::expected<HttpAnswer, Failure> S3Client::send(const Call& call) {
    std::minstd_rand jitter(std::random_device{}());
    auto wait = options_.firstBackoff;
    const auto stopped = [this] { return options_.stop != nullptr && options_.stop->load(); };
    // The body is the same on every try; only the signature is not.
    const std::string payloadSha256 = sha256Hex(call.body);
    // At least one try is made, whatever `tries` says. When tries run out, the last outcome is
    // returned as it is, so a caller may still get a 503 here and must check the status.
    for (int tried = 1;; ++tried) {
        auto answer = sendOnce(call, payloadSha256);
        const bool again = !answer || worthTryingAgain(answer->status);
        if (!again || tried >= options_.tries || stopped()) return answer;
        // The first wait of 200 ms gives 100 plus a random 0 to 100, so 100 to 200 ms; the next
        // gives 200 to 400. Five tries have four waits, at most 200 + 400 + 800 + 1600 = 3000 ms
        // in all.
        const auto half = wait.count() / 2;
        std::uniform_int_distribution<long> spread(0, std::max<long>(half, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(half + spread(jitter)));
        // The stop may have been set during the sleep, so it is read again before another request
        // starts.
        if (stopped()) return answer;
        wait *= 2;
    }
}

std::expected<HttpAnswer, Failure> S3Client::sendOnce(const Call& call,
                                                      const std::string& payloadSha256) {
    S3Request request;
    request.method = call.method;
    request.query = call.query;
    request.headers = call.headers;
    request.payloadSha256 = payloadSha256;
    // With base path "/p", bucket "b" and key "k", virtual addressing asks host "b.<host>" for
    // "/p/k", and the other form asks "<host>" for "/p/b/k". Without a key these become "/p/" and
    // "/p/b".
    if (access_.addressing == Addressing::Virtual) {
        request.host = access_.bucket + "." + access_.host;
        request.path = access_.basePath + "/" + call.key;
    } else {
        request.host = access_.host;
        request.path = access_.basePath + "/" + access_.bucket;
        if (!call.key.empty()) request.path += "/" + call.key;
    }
    HttpCall http;
    http.method = call.method;
    // Path and query come from the same functions the signer uses, so the address sent is byte for
    // byte the one signed. Encoding them differently here would make the signature fail.
    http.url = access_.scheme + "://" + request.host + encodedPath(request);
    if (auto query = canonicalQuery(request); !query.empty()) http.url += "?" + query;
    http.headers = call.headers;
    // The signer signs the host but doesn't return it as a header, so it is added here with the
    // same value.
    http.headers.push_back({"Host", request.host});
    for (auto& header :
         signRequest(request, access_.credentials, access_.region, clock_->nowSeconds()))
        http.headers.push_back(std::move(header));
    http.body = call.body;
    auto answer = session_.perform(http);
    // Only a missing answer is a failure at this level; an HTTP error status is returned as an
    // answer for `send` and the operations to judge.
    if (!answer)
        return std::unexpected(failureAt(
            resource(call.key),
            withoutSecrets("no answer from " + access_.endpointText() + ": " + answer.error(),
                           access_.credentials)));
    return std::move(*answer);
}

std::expected<ListedPage, Failure> S3Client::listPage(const ListOptions& options,
                                                      const std::string& continuationToken) {
    // The server is asked to URL-encode keys because XML 1.0 can't carry every character a key may
    // hold; `parseListing` undoes it.
    Call call{"GET", "", {{"list-type", "2"}, {"encoding-type", "url"}}, {}, {}};
    if (!options.prefix.empty()) call.query.push_back({"prefix", options.prefix});
    if (!options.delimiter.empty()) call.query.push_back({"delimiter", options.delimiter});
    if (options.maxKeys > 0) call.query.push_back({"max-keys", std::to_string(options.maxKeys)});
    if (!continuationToken.empty()) call.query.push_back({"continuation-token", continuationToken});
    auto answer = send(call);
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200)
        return std::unexpected(failureFromAnswer(answer->status, answer->body,
                                                 resource(options.prefix), access_.credentials));
    auto page = parseListing(answer->body);
    if (!page) return std::unexpected(failureAt(resource(options.prefix), page.error()));
    return std::move(*page);
}

// The callback runs on this thread between requests, and the next page is asked for only after it
// returns.
std::expected<void, Failure> S3Client::list(const ListOptions& options,
                                            const std::function<void(ListedPage&&)>& onPage) {
    std::string token;
    do {
        if (options_.stop != nullptr && options_.stop->load())
            return std::unexpected(failureAt(resource(options.prefix), "the run was stopped"));
        auto page = listPage(options, token);
        if (!page) return std::unexpected(page.error());
        // Both paging values are taken out first, since the page is moved into the callback.
        const bool more = page->truncated;
        std::string next = page->nextContinuationToken;
        onPage(std::move(*page));
        // A server repeating its token would otherwise keep this loop going for ever. The page has
        // been handed over by then.
        if (more && next == token)
            return std::unexpected(failureAt(
                resource(options.prefix), "the listing gives the same continuation token twice"));
        // The last page leaves the token empty, which ends the loop; a token given with an
        // untruncated page is ignored.
        token = more ? std::move(next) : std::string();
    } while (!token.empty());
    return {};
}

std::expected<std::string, Failure> S3Client::put(const std::string& key, std::string_view body,
                                                  const PutOptions& options) {
    auto written = write(key, body, options);
    if (!written) return std::unexpected(written.error());
    return std::move(written->etag);
}

// The call only views `body`, so its bytes must stay unchanged until this returns, through all
// tries. A Last-Modified that is absent or unreadable doesn't fail the write; it leaves the time
// empty.
std::expected<PutAnswer, Failure> S3Client::write(const std::string& key, std::string_view body,
                                                  const PutOptions& options) {
    Call call{"PUT", key, {}, {{"Content-Type", options.contentType}}, body};
    if (!options.cacheControl.empty())
        call.headers.push_back({"Cache-Control", options.cacheControl});
    auto answer = send(call);
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200)
        return std::unexpected(
            failureFromAnswer(answer->status, answer->body, resource(key), access_.credentials));
    return PutAnswer{unquotedEtag(answer->header("etag")),
                     parseHttpDate(answer->header("last-modified"))};
}

std::expected<std::string, Failure> S3Client::get(const std::string& key) {
    auto answer = send(Call{"GET", key, {}, {}, {}});
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200)
        return std::unexpected(
            failureFromAnswer(answer->status, answer->body, resource(key), access_.credentials));
    return std::move(answer->body);
}

std::expected<ObjectHead, Failure> S3Client::head(const std::string& key) {
    auto answer = send(Call{"HEAD", key, {}, {}, {}});
    if (!answer) return std::unexpected(answer.error());
    // An answer to HEAD has no body, so the failure can tell the status but no S3 code or message.
    if (answer->status != 200)
        return std::unexpected(
            failureFromAnswer(answer->status, {}, resource(key), access_.credentials));
    ObjectHead head;
    const std::string length = answer->header("content-length");
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), head.size);
    if (error != std::errc() || end != length.data() + length.size())
        return std::unexpected(failureAt(resource(key), "the answer gives no Content-Length"));
    // Unlike in `write`, the time is required here: a head without a readable one is a failure.
    auto modified = parseHttpDate(answer->header("last-modified"));
    if (!modified)
        return std::unexpected(failureAt(resource(key), "the answer gives no Last-Modified"));
    head.lastModified = *modified;
    head.etag = unquotedEtag(answer->header("etag"));
    head.contentType = answer->header("content-type");
    return head;
}

// An empty key addresses the bucket itself. Any status but 200 is a failure, including a 409 for a
// bucket that already exists.
std::expected<void, Failure> S3Client::createBucket() {
    auto answer = send(Call{"PUT", "", {}, {}, {}});
    if (!answer) return std::unexpected(answer.error());
    if (answer->status != 200)
        return std::unexpected(
            failureFromAnswer(answer->status, answer->body, resource(""), access_.credentials));
    return {};
}

} // namespace brevlane
