#pragma once

#include "core/bucket/BucketObjects.h"
#include "core/bucket/ClientPool.h"
#include "core/platform/Failure.h"

#include <expected>
#include <string>
#include <vector>

namespace brevlane {

// Every key below `prefix` ("" or ending with "/"): the top is listed with the delimiter "/",
// then each of its common prefixes in full, on up to `connections` clients at once, so that a
// large bucket is not one long chain of round trips. The first failure is the answer.
std::expected<std::vector<ListedObject>, Failure>
listBucket(ClientPool& clients, const std::string& prefix, unsigned connections);

} // namespace brevlane
