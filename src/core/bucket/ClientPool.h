#pragma once

#include "core/bucket/S3Client.h"

#include <expected>
#include <memory>
#include <mutex>
#include <vector>

namespace brevlane {

// S3 clients for many threads: a thread leases one (its kept-alive connection with it) and
// gives it back when the lease goes; a client is opened when none is free. Any thread.
class ClientPool {
public:
    ClientPool(BucketAccess access, const UtcClock& clock, S3ClientOptions options = {});

    class Lease {
    public:
        Lease(ClientPool& pool, std::unique_ptr<S3Client> client)
            : pool_(&pool), client_(std::move(client)) {}
        Lease(Lease&&) noexcept = default;
        Lease& operator=(Lease&&) noexcept = default;
        ~Lease();
        S3Client& operator*() const { return *client_; }
        S3Client* operator->() const { return client_.get(); }

    private:
        ClientPool* pool_;
        std::unique_ptr<S3Client> client_;
    };

    std::expected<Lease, Failure> lease();
    const BucketAccess& access() const { return access_; }

private:
    BucketAccess access_;
    const UtcClock& clock_;
    S3ClientOptions options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<S3Client>> free_;
};

} // namespace brevlane
