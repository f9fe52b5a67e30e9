/*
 * Sends HTTP calls over one libcurl easy handle and gathers each answer through two callbacks.
 * open() sets up libcurl and the handle; perform() resets the handle, sets every option anew, runs
 * the transfer and returns status, headers and body. The Handle on the heap owns the curl state
 * and undoes the setup when it goes.
 */
#include "core/bucket/CurlSession.h"

#include <cctype>
#include <curl/curl.h>

namespace brevlane {

// The error buffer lives here, on the heap, because curl keeps its address: moving a CurlSession
// moves just the pointer to this struct.
struct CurlSession::Handle {
    CURL* curl = nullptr;
    CurlOptions options;
    char error[CURL_ERROR_SIZE] = {};

    ~Handle() {
        if (curl != nullptr) curl_easy_cleanup(curl);
        // Paired with the init in open(); counted, and thread-safe since curl 7.84.
        curl_global_cleanup();
    }
};

namespace {

// The data has no terminating zero, so the length is taken from size * count. Returning any other
// number would make curl abort the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* answer) {
    static_cast<HttpAnswer*>(answer)->body.append(data, size * count);
    return size * count;
}

// Gets one header line per call: "ETag: abc\r\n" is stored as name "etag" and value "abc".
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* answer) {
    auto& headers = static_cast<HttpAnswer*>(answer)->headers;
    std::string_view line(data, size * count);
    // A new status line starts a new answer (after a 100 Continue, say).
    if (line.starts_with("HTTP/")) headers.clear();
    auto colon = line.find(':');
    // Status lines such as "HTTP/1.1 200 OK" and the blank line that ends the headers have no
    // colon.
    if (colon == std::string_view::npos) return size * count;
    std::string name(line.substr(0, colon));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.remove_suffix(1);
    headers.push_back({std::move(name), std::string(value)});
    return size * count;
}

// Owns the list for the length of a call: curl does not copy it, so it must live until the
// transfer is over. A failed append returns null and leaves the old list as it was, so `list` is
// replaced on success alone and the destructor still frees it.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) return false;
        list = grown;
        return true;
    }
};

} // namespace

// Compares exactly, which works because collectHeader() stores names in lower case. A missing
// header and an empty one look the same.
std::string HttpAnswer::header(std::string_view name) const {
    for (const auto& header : headers)
        if (header.name == name) return header.value;
    return {};
}

std::expected<CurlSession, std::string> CurlSession::open(CurlOptions options) {
    // A failure here returns before a Handle exists, so no cleanup runs for an init that did not
    // succeed. From the next line on, the Handle's destructor does it.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return std::unexpected(std::string("libcurl could not be set up"));
    auto handle = std::make_unique<Handle>();
    handle->options = std::move(options);
    handle->curl = curl_easy_init();
    if (handle->curl == nullptr)
        return std::unexpected(std::string("libcurl could not make a connection handle"));
    return CurlSession(std::move(handle));
}

CurlSession::CurlSession(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
// Defaulted here and not in the header because unique_ptr can delete a Handle only where the type
// is complete.
CurlSession::CurlSession(CurlSession&&) noexcept = default;
CurlSession& CurlSession::operator=(CurlSession&&) noexcept = default;
CurlSession::~CurlSession() = default;

std::expected<HttpAnswer, std::string> CurlSession::perform(const HttpCall& call) {
    CURL* curl = handle_->curl;
    // A reset keeps the live connections, so the next call reuses them.
    curl_easy_reset(curl);
    HttpAnswer answer;
    HeaderList headers;
    for (const auto& header : call.headers)
        if (!headers.add(header.name + ": " + header.value))
            return std::unexpected(std::string("out of memory for request headers"));
    // No "Expect: 100-continue" round trip before a body.
    if (!headers.add("Expect:")) return std::unexpected(std::string("out of memory"));
    const auto& options = handle_->options;
    // Emptied so that, after a failure, a filled buffer means this call's own message; otherwise
    // the general text for the code is used.
    handle_->error[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, handle_->error);
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    // Keys may hold "." and ".." segments; the path is sent as it was signed.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    // Keeps curl from using signals for its timeouts, which does not go with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.caBundle.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // Together with the next option: a transfer below 1 byte a second for the stall time fails.
    // There is no limit on the total time, so a large body may take long as long as it moves.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.stallTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    // NOBODY makes curl expect no body after the headers. GET needs no branch, being the default
    // after a reset.
    if (call.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (call.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
        // POSTFIELDS makes curl send a body, and the custom method replaces the word POST. curl
        // does not copy the body, and its size is given below because a string_view need not end
        // in a zero and may hold some. An empty view may have a null pointer, hence the "".
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.empty() ? "" : call.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(call.body.size()));
    }
    CURLcode result = curl_easy_perform(curl);
    // An HTTP error such as 404 is no failure here: curl reports one only when told to, and that
    // option is not set.
    if (result != CURLE_OK)
        return std::unexpected(handle_->error[0] != '\0' ? std::string(handle_->error)
                                                         : std::string(curl_easy_strerror(result)));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

} // namespace brevlane
