#pragma once

#include "core/bucket/SigV4Signer.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

struct CurlOptions {
    // Default: empty: the system's certificate authorities. TLS peers and host names are
    // always verified; nothing turns that off.
    std::string caBundle;
    // Default: 10: seconds to wait for a connection.
    long connectTimeoutSeconds = 10;
    // Default: 60: a request during which no byte moves for this many seconds fails.
    long stallTimeoutSeconds = 60;
};

struct HttpCall {
    std::string method = "GET"; // GET, PUT or HEAD
    std::string url;            // sent as it is (no dot segments removed)
    std::vector<HttpHeader> headers;
    std::string_view body; // sent with PUT
};

struct HttpAnswer {
    long status = 0;
    std::vector<HttpHeader> headers; // names in lower case
    std::string body;

    // The first header of that (lower-case) name; empty when there is none.
    std::string header(std::string_view name) const;
};

// One libcurl easy handle: HTTP and TLS only, the connection kept alive from call to call.
// Not for two threads at once; one session per thread.
class CurlSession {
public:
    // Fails (with curl's reason) only when libcurl cannot be set up.
    static std::expected<CurlSession, std::string> open(CurlOptions options);

    // The answer, whatever its status; a sentence from curl when no answer came (no
    // connection, a TLS failure, a stall).
    std::expected<HttpAnswer, std::string> perform(const HttpCall& call);

    CurlSession(CurlSession&&) noexcept;
    CurlSession& operator=(CurlSession&&) noexcept;
    ~CurlSession();

private:
    struct Handle;
    explicit CurlSession(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

} // namespace brevlane
