#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// An AWS shared file (~/.aws/credentials or ~/.aws/config) as botocore reads it: "[section]"
// headers, "key = value" lines, "#" and ";" comment lines, keys in lower case. An indented
// "key = value" under a key with an empty value is a nested setting, kept as "parent.key":
//
//     [profile dev]
//     s3 =
//       addressing_style = path       -> section "profile dev", key "s3.addressing_style"
class AwsConfigFile {
public:
    static AwsConfigFile parse(std::string_view text);

    bool hasSection(const std::string& section) const;
    // None when the section or the key is missing.
    std::optional<std::string> value(const std::string& section, const std::string& key) const;

private:
    std::map<std::string, std::map<std::string, std::string>> sections_;
};

} // namespace brevlane
