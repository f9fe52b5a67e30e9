#include "core/platform/HelperThreads.h"

#include <new>
#include <system_error>
#include <utility>

namespace brevlane {

HelperThreads::HelperThreads(unsigned count, std::function<void()> work, std::function<void()> stop)
    : work_(std::move(work)), stop_(std::move(stop)) {
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] {
                try {
                    work_();
                } catch (...) {
                    {
                        const std::lock_guard lock(mutex_);
                        if (!failure_) failure_ = std::current_exception();
                    }
                    stop_();
                }
            });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

HelperThreads::~HelperThreads() {
    stopAndJoin();
}

void HelperThreads::stopAndJoin() {
    if (threads_.empty()) return;
    stop_();
    threads_.clear(); // joins
}

void HelperThreads::finish() {
    stopAndJoin();
    std::exception_ptr failure;
    {
        const std::lock_guard lock(mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace brevlane
