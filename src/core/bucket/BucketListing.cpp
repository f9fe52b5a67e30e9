/*
 * Lists a bucket in two steps: the top with a delimiter on the calling thread, then each common
 * prefix in full on worker threads. The workers draw prefixes from a shared counter and pass their
 * pages to InOrder, which puts them back into the prefixes' order before `take` sees them. The
 * first failure is recorded under a mutex and stops the workers from starting further prefixes;
 * `take` may have received some keys by then.
 */
#include "core/bucket/BucketListing.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace brevlane {

namespace {

// The prefixes' answers, handed on in the prefixes' order: a prefix's keys go on as they come
// once every prefix before it is done; those of a later one wait until then.
class InOrder {
public:
    InOrder(std::size_t parts, const TakeKeys& take)
        : waiting_(parts), done_(parts, false), take_(take) {}

    void page(std::size_t part, std::vector<ListedObject>& objects, bool last) {
        // Held during take_ as well, which is what keeps two threads out of it; a slow take_
        // therefore holds up the other workers.
        const std::lock_guard lock(mutex_);
        std::vector<ListedObject>& held = waiting_[part];
        if (held.empty())
            held.swap(objects);
        else
            for (ListedObject& object : objects)
                held.push_back(std::move(object));
        done_[part] = last;
        // If part 1 finishes first, its keys wait. When part 0's last page comes, part 0 is handed
        // on, next_ moves to 1, and part 1's keys follow in the same call. A part that is not done
        // stops the loop, but its keys so far have gone on.
        while (next_ < waiting_.size()) {
            if (!waiting_[next_].empty()) take_(waiting_[next_]);
            // Swapping with a temporary frees the memory, which clear() would not, and makes sure
            // no key is handed on twice when take_ leaves the vector filled.
            std::vector<ListedObject>().swap(waiting_[next_]);
            if (!done_[next_]) break;
            ++next_;
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<ListedObject>> waiting_;
    std::vector<bool> done_;
    std::size_t next_ = 0;
    const TakeKeys& take_;
};

} // namespace

std::expected<void, Failure> listBucket(ClientPool& clients, const std::string& prefix,
                                        unsigned connections, const TakeKeys& take) {
    std::vector<std::string> below;
    {
        // The lease ends with this block, so the client is back in the pool before the workers ask
        // for theirs.
        auto client = clients.lease();
        if (!client) return std::unexpected(client.error());
        const ListOptions top{.prefix = prefix, .delimiter = std::string(1, '/'), .maxKeys = 0};
        auto listed = (**client).list(top, [&](ListedPage&& page) {
            take(page.objects);
            for (std::string& common : page.commonPrefixes)
                below.push_back(std::move(common));
        });
        if (!listed) return std::unexpected(listed.error());
    }
    InOrder inOrder(below.size(), take);
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::optional<Failure> failure;
    const auto work = [&] {
        auto client = clients.lease();
        if (!client) {
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = client.error();
            return;
        }
        // The atomic increment gives each prefix to one worker.
        for (std::size_t i; (i = next++) < below.size();) {
            {
                const std::lock_guard lock(failureMutex);
                if (failure) return;
            }
            const ListOptions whole{.prefix = below[i], .delimiter = {}, .maxKeys = 0};
            auto listed = (**client).list(
                whole, [&](ListedPage&& page) { inOrder.page(i, page.objects, !page.truncated); });
            if (!listed) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = listed.error();
                return;
            }
        }
    };
    // At least one worker even when connections is 0, and no more than there are prefixes: 8
    // connections for 3 prefixes start 3 threads. Without prefixes none start, and the top's keys
    // were the whole listing.
    const std::size_t threads = std::min<std::size_t>(std::max(connections, 1u), below.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back(work);
    // Must come before failure is read without its mutex, and before the locals that the workers
    // use by reference go away.
    workers.clear(); // joins
    if (failure) return std::unexpected(*failure);
    return {};
}

} // namespace brevlane
