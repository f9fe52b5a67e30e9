#pragma once

#include "ObjectStore.h"
#include "core/bucket/S3Client.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace brevlane::testing {

struct CliOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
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

// Runs brevlane-cli with `args` and only `environment` (with HOME in a scratch folder, so
// that no user's AWS files are read).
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
// The most PUT requests into `bucket` that the proxy was serving at one time, by the start
// and end times of its log lines from line `from` on.
std::size_t mostPutsAtOnce(const ObjectStore& store, const std::string& bucket,
                           std::size_t from = 0);

// The relative links of a page, as the key each leads to from `folder` ("" or "a/b/"), or
// "BROKEN: href" for a link whose path leaves the bucket or cannot be decoded.
std::vector<std::string> linkedKeys(const std::string& page, const std::string& folder);

} // namespace brevlane::testing
