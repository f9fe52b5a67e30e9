#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevlane {

// S3 keys end at 1,024 bytes.
constexpr std::size_t maxKeyBytes = 1024;

// One key of a listing. The ETag is without its quotes: for a single-part upload without
// KMS encryption, the lower-case hex MD5 of the body.
struct ListedObject {
    std::string key; // decoded: the key's bytes
    std::uint64_t size = 0;
    std::int64_t lastModified = 0; // seconds since the epoch
    std::string etag;
};

// One answer of ListObjectsV2: up to max-keys keys and common prefixes, in byte order.
struct ListedPage {
    std::vector<ListedObject> objects;
    std::vector<std::string> commonPrefixes; // decoded, each ending with the delimiter
    bool truncated = false;
    std::string nextContinuationToken; // opaque; set when truncated
};

// What a HEAD tells of an object.
struct ObjectHead {
    std::uint64_t size = 0;
    std::int64_t lastModified = 0; // seconds since the epoch
    std::string etag;              // without quotes
    std::string contentType;
};

} // namespace brevlane
