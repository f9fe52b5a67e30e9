#pragma once

#include "core/bucket/Credentials.h"
#include "core/platform/Failure.h"

#include <string>
#include <string_view>

namespace brevlane {

// The failure an S3 error answer stands for, on `resource` ("s3://bucket/key"): 403 is
// permission denied, 404 (NoSuchBucket, NoSuchKey) path not found, anything else `Other`.
// The detail holds the status and S3's error code and message when the body gives them (a
// HEAD answer has no body), with any secret of `credentials` taken out.
Failure failureFromAnswer(long status, std::string_view body, const std::string& resource,
                          const Credentials& credentials);

} // namespace brevlane
