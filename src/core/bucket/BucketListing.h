#pragma once

#include "core/bucket/BucketObjects.h"
#include "core/bucket/ClientPool.h"
#include "core/platform/Failure.h"

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace brevlane {

// Takes the keys of one answer; it may empty `objects`.
using TakeKeys = std::function<void(std::vector<ListedObject>& objects)>;

// Every key below `prefix` ("" or ending with "/"): the top is listed with the delimiter "/",
// then each of its common prefixes in full, on up to `connections` clients at once, so that a
// large bucket is not one long chain of round trips. The keys reach `take` as the answers
// come, never from two threads at once, and in the order of one listing after the other (the
// top's keys, then each prefix's in turn): only the answers of prefixes that came early wait,
// so the whole listing is never held twice. The first failure is the answer.
std::expected<void, Failure> listBucket(ClientPool& clients, const std::string& prefix,
                                        unsigned connections, const TakeKeys& take);

} // namespace brevlane
