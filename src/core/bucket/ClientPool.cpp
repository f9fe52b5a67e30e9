/*
 * Lends out S3 clients from a mutex-guarded free list, to which a lease's destructor returns them;
 * the pool must outlive its leases.
 */
#include "core/bucket/ClientPool.h"

namespace brevlane {

ClientPool::ClientPool(BucketAccess access, const UtcClock& clock, S3ClientOptions options)
    : access_(std::move(access)), clock_(clock), options_(options) {}

ClientPool::Lease::~Lease() {
    if (!client_) return; // moved from
    const std::lock_guard lock(pool_->mutex_);
    pool_->free_.push_back(std::move(client_));
}

std::expected<ClientPool::Lease, Failure> ClientPool::lease() {
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            auto client = std::move(free_.back());
            free_.pop_back();
            return Lease(*this, std::move(client));
        }
    }
    // Opened outside the lock, so other threads can lease or return meanwhile. The number of
    // clients is not capped here.
    auto opened = S3Client::open(access_, clock_, options_);
    if (!opened) return std::unexpected(opened.error());
    return Lease(*this, std::make_unique<S3Client>(std::move(*opened)));
}

} // namespace brevlane
