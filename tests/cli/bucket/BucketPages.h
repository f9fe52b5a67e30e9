#pragma once

#include "ObjectStore.h"
#include "core/bucket/S3Client.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brevlane::testing {

struct CliOutcome {
    int exitCode = -1; // -1 when a signal ended it, or it did not end in time
    int signal = 0;    // the signal that ended it, if one did
    std::string out;
    std::string err;
    std::chrono::steady_clock::time_point ended; // when the test saw it end
};

// brevlane-cli started with `args` and only `environment` (with HOME in a scratch folder, so
// that no user's AWS files are read), its output caught in files; killed if it still runs
// when this goes.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const Environment& environment);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Its end, or exitCode -1 and signal 0 once `limit` has passed (it is then killed).
    CliOutcome wait(std::chrono::seconds limit = std::chrono::seconds(300));

private:
    std::unique_ptr<TempDir> scratch_;
    pid_t pid_ = -1;
};

// tests/cli/bucket/store-front.py in front of a store, with its arguments after the backend:
// forwarding, over TLS or with faults; stopped when this goes.
class StoreFront {
public:
    StoreFront(const std::string& backend, const std::vector<std::string>& options);
    ~StoreFront();
    StoreFront(const StoreFront&) = delete;
    StoreFront& operator=(const StoreFront&) = delete;
    // Empty when it did not start.
    const std::string& endpoint() const { return endpoint_; }

private:
    pid_t pid_ = -1;
    std::string endpoint_;
};

// Runs brevlane-cli as CliProcess does, to its end.
CliOutcome runCli(const std::vector<std::string>& args, const Environment& environment);

// The variables that point brevlane-cli at the store's test account.
Environment storeEnvironment(const ObjectStore& store, const std::string& secret = "testing");

// Writes `objects` (key -> bytes) into `bucket` on several connections at once.
void putObjects(S3Client& client, const ObjectStore& store,
                const std::map<std::string, std::string>& objects);

// Every file below `folder` (a path ending with "/"), by its path relative to it.
std::map<std::string, std::string> filesBelow(const std::string& folder);

// Every key of the bucket.
std::set<std::string> keysOf(S3Client& client);

// The keys of PUT requests into `bucket` in the proxy's log, from line `from` on.
std::vector<std::string> putKeys(const ObjectStore& store, const std::string& bucket,
                                 std::size_t from = 0);
std::size_t logLines(const ObjectStore& store);
// The listings (GET requests of `bucket` itself) in the proxy's log, from line `from` on.
std::size_t listRequests(const ObjectStore& store, const std::string& bucket, std::size_t from = 0);
// The most PUT requests into `bucket` that the proxy was serving at one time, by the start
// and end times of its log lines from line `from` on.
std::size_t mostPutsAtOnce(const ObjectStore& store, const std::string& bucket,
                           std::size_t from = 0);

// A line of store-front.py's --log: a request read ("START") or answered ("END").
struct FrontRequest {
    std::string event;  // START or END
    double seconds = 0; // CLOCK_MONOTONIC, as std::chrono::steady_clock reads it here
    std::string method;
    std::string key;    // decoded, without the query; "" for the bucket itself
    std::string status; // END only: the HTTP status, or DROP
};
// The requests into `bucket` in a front's --log file, in the order logged.
std::vector<FrontRequest> frontLog(const std::string& file, const std::string& bucket);
// steady_clock's time as the front's log gives it.
double monotonicSeconds(std::chrono::steady_clock::time_point time);

// Objects for runs that stop partway: `width` folders side by side ("f0/file.txt" ...), which
// keep every connection busy, and a chain `depth` folders deep ("deep/c1/.../file.txt"),
// whose folders finish one after another, each freeing its parent's page; and "top.txt".
std::map<std::string, std::string> sideBySideAndChain(int width, int depth);

// The page key of every folder the keys of `objects` make ("index.html", "a/index.html", ...).
std::set<std::string> folderPages(const std::map<std::string, std::string>& objects);

// The lines under `heading` in a report (line ends LF or CR LF), up to an empty line, each
// cut to its path: what comes before ": " with `top` ("s3://bucket/") taken off its front.
std::set<std::string> namedUnder(const std::string& report, const std::string& heading,
                                 const std::string& top);

// How many times `part` is found in `text`, the finds not overlapping.
std::size_t occurrences(const std::string& text, const std::string& part);

// The relative links of a page, as the key each leads to from `folder` ("" or "a/b/"), or
// "BROKEN: href" for a link whose path leaves the bucket or cannot be decoded.
std::vector<std::string> linkedKeys(const std::string& page, const std::string& folder);

} // namespace brevlane::testing
