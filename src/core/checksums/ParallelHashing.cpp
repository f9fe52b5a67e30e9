/*
 * Spreads files over threads that each draw the next index from a shared counter until none is
 * left. Each thread has its own FileHasher, while the cache, the answers and the first exception
 * are shared.
 */
#include "core/checksums/ParallelHashing.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace brevlane {

std::vector<std::expected<HashedFile, Failure>> hashFiles(std::span<const FileToHash> files,
                                                          DigestCache* cache,
                                                          const ParallelHashOptions& options) {
    std::vector<std::expected<HashedFile, Failure>> answers(files.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::exception_ptr failure;

    const auto work = [&] {
        try {
            FileHasher hasher(options.perFile);
            while (!stop.load(std::memory_order_relaxed)) {
                // Each index goes to one thread only, so the answers are written without a lock;
                // relaxed order is enough because the joins publish them.
                const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
                if (index >= files.size()) break;
                answers[index] = hasher.hashAt(files[index].folder, files[index].name, cache);
            }
        } catch (...) {
            stop = true;
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };

    // Never more threads than files: 8 threads for 3 files become 3, and no files still gives 1.
    const std::size_t threads =
        std::clamp<std::size_t>(options.threads, 1, std::max<std::size_t>(files.size(), 1));
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t i = 1; i < threads; ++i)
            helpers.emplace_back(work);
        work();
    } // the helpers join here
    // Read without the mutex, as the helpers have ended by now.
    if (failure) std::rethrow_exception(failure);
    return answers;
}

} // namespace brevlane
