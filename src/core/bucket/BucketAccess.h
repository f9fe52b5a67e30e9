#pragma once

#include "core/bucket/AwsFiles.h"
#include "core/bucket/Credentials.h"
#include "core/platform/Failure.h"

#include <expected>
#include <iosfwd>
#include <optional>
#include <string>

namespace brevlane {

enum class Addressing {
    Path,    // http://host/bucket/key
    Virtual, // http://bucket.host/key
};

// What a caller (the command line's --endpoint-url, --profile, --addressing) sets over the
// environment and the AWS files.
struct AccessOverrides {
    // Default: empty: AWS_ENDPOINT_URL_S3, AWS_ENDPOINT_URL, the profile's, else AWS's own
    // endpoint for the region.
    std::string endpointUrl;
    // Default: empty: AWS_PROFILE (then AWS_DEFAULT_PROFILE), else "default". As with
    // aws-cli's --profile, a profile named here sets AWS_ACCESS_KEY_ID and its kin aside.
    std::string profile;
    // Default: none: path-style for a custom endpoint, virtual-hosted for AWS (path-style for
    // a bucket name that cannot be a host name), unless the profile's s3 addressing_style says.
    std::optional<Addressing> addressing;
};

// Where a bucket is and how to sign for it.
struct BucketAccess {
    std::string bucket;
    std::string scheme = "https"; // "http" or "https"
    std::string host;             // host, with ":port" when the endpoint names one
    std::string basePath;         // a path prefix of the endpoint ("/s3"), else empty
    std::string region = "us-east-1";
    Addressing addressing = Addressing::Virtual;
    std::string caBundle; // a file of CA certificates to verify TLS with; empty: the system's
    Credentials credentials;
    std::string profile; // the profile read, for messages

    // "https://bucket.s3.eu-west-1.amazonaws.com", "http://127.0.0.1:8080": the endpoint
    // the bucket's requests go to, for messages.
    std::string endpointText() const;
};

// Shows the settings with the secrets hidden (tests print values they compare).
std::ostream& operator<<(std::ostream& out, const BucketAccess& access);

// Resolves `bucket`'s access as aws-cli and boto3 do, from the overrides, the environment
// (AWS_ACCESS_KEY_ID, AWS_SECRET_ACCESS_KEY, AWS_SESSION_TOKEN, AWS_REGION,
// AWS_DEFAULT_REGION, AWS_PROFILE, AWS_ENDPOINT_URL_S3, AWS_ENDPOINT_URL,
// AWS_IGNORE_CONFIGURED_ENDPOINT_URLS, AWS_CA_BUNDLE) and the files' texts. Only static keys
// are read: a profile that gets its keys otherwise (a role, SSO, a credential process) is
// refused with a sentence saying so. Failures name the profile or the setting, never a secret.
std::expected<BucketAccess, Failure> resolveBucketAccess(const std::string& bucket,
                                                         const Environment& environment,
                                                         const AccessOverrides& overrides,
                                                         const AwsFileTexts& files);

} // namespace brevlane
