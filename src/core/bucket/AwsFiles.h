#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <map>
#include <string>

namespace brevlane {

// The process environment, passed in so that no lookup reads it behind the caller's back.
using Environment = std::map<std::string, std::string>;

// The texts of the two AWS files; empty where a file does not exist.
struct AwsFileTexts {
    std::string credentials;     // ~/.aws/credentials: "[NAME]" sections
    std::string config;          // ~/.aws/config: "[profile NAME]" sections, "[default]"
    std::string credentialsPath; // for messages
    std::string configPath;      // for messages
};

// The files the environment points at (AWS_SHARED_CREDENTIALS_FILE, AWS_CONFIG_FILE, else
// ~/.aws/credentials and ~/.aws/config under HOME), read. A missing file is empty; one that
// exists but cannot be read is a failure naming it.
std::expected<AwsFileTexts, Failure> readAwsFiles(const Environment& environment);

} // namespace brevlane
