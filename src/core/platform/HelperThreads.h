#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brevlane {

// The helper threads of one parallel step. Each runs `work` until it returns; the first
// exception any of them throws is kept, and `stop` is called so that the others (and the
// calling thread, which does its own share) stop waiting for work that will not come. `finish`
// stops and joins them and rethrows that exception on the calling thread, so a failure on a
// helper (out of memory on a huge tree, say) reaches the caller instead of ending the process.
class HelperThreads {
public:
    // Starts up to `count` threads; when the system gives fewer, those started do the work.
    HelperThreads(unsigned count, std::function<void()> work, std::function<void()> stop);
    // Stops and joins; an exception kept by then is dropped, since one is already on its way.
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    // Stops the helpers, joins them and rethrows the first exception one of them threw.
    void finish();

private:
    void stopAndJoin();

    std::function<void()> work_;
    std::function<void()> stop_;
    std::mutex mutex_;
    std::exception_ptr failure_;
    std::vector<std::jthread> threads_;
};

} // namespace brevlane
