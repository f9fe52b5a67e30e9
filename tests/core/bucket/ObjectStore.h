#pragma once

#include "TempDir.h"
#include "core/bucket/BucketAccess.h"

#include <string>
#include <sys/types.h>

namespace brevlane::testing {

// The project's local object store (tools/object-store: Swift's S3 layer) run for a test
// program in a fresh folder, and stopped with its processes when this goes.
class ObjectStore {
public:
    ObjectStore();
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    // Empty when the store did not start; `startFailure()` then says why.
    const std::string& endpoint() const { return endpoint_; }
    const std::string& startFailure() const { return startFailure_; }
    // The proxy's access log: one line per request, "... PUT /bucket/key HTTP/1.0 200 ...".
    std::string proxyLog() const { return folder_ / "store/log/proxy.log"; }

    // Path-style access to `bucket` with the store's test account, or with `secret` instead
    // of its secret.
    BucketAccess access(const std::string& bucket, const std::string& secret = "testing") const;

private:
    TempDir folder_;
    pid_t pid_ = -1;
    std::string endpoint_;
    std::string startFailure_;
};

} // namespace brevlane::testing
