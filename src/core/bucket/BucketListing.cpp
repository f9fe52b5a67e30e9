#include "core/bucket/BucketListing.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace brevlane {

namespace {

std::expected<void, Failure> listInto(S3Client& client, const ListOptions& options,
                                      std::vector<ListedObject>& objects,
                                      std::vector<std::string>* prefixes) {
    return client.list(options, [&](ListedPage&& page) {
        for (ListedObject& object : page.objects)
            objects.push_back(std::move(object));
        if (prefixes != nullptr)
            for (std::string& prefix : page.commonPrefixes)
                prefixes->push_back(std::move(prefix));
    });
}

} // namespace

std::expected<std::vector<ListedObject>, Failure>
listBucket(ClientPool& clients, const std::string& prefix, unsigned connections) {
    std::vector<ListedObject> objects;
    std::vector<std::string> below;
    {
        auto client = clients.lease();
        if (!client) return std::unexpected(client.error());
        const ListOptions top{.prefix = prefix, .delimiter = std::string(1, '/'), .maxKeys = 0};
        if (auto listed = listInto(**client, top, objects, &below); !listed)
            return std::unexpected(listed.error());
    }
    std::vector<std::vector<ListedObject>> parts(below.size());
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
        for (std::size_t i; (i = next++) < below.size();) {
            {
                const std::lock_guard lock(failureMutex);
                if (failure) return;
            }
            const ListOptions whole{.prefix = below[i], .delimiter = {}, .maxKeys = 0};
            if (auto listed = listInto(**client, whole, parts[i], nullptr); !listed) {
                const std::lock_guard lock(failureMutex);
                if (!failure) failure = listed.error();
                return;
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(std::max(connections, 1u), below.size());
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back(work);
    workers.clear(); // joins
    if (failure) return std::unexpected(*failure);
    for (auto& part : parts)
        for (ListedObject& object : part)
            objects.push_back(std::move(object));
    return objects;
}

} // namespace brevlane
