#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <string>

namespace brevlane {

struct EndpointUrl {
    std::string scheme;   // "http" or "https", lower case
    std::string host;     // "127.0.0.1:8080", "s3.example.com"
    std::string basePath; // "" or "/prefix", no trailing "/"
};

// "https://s3.example.com:9000/prefix/" split into its parts; a failure naming the text when
// it is not an http or https URL with a host, or holds a query, a fragment or user info.
std::expected<EndpointUrl, Failure> parseEndpointUrl(const std::string& text);

// Whether `bucket` can be the first label of a host name over `scheme`, as botocore decides
// for virtual-hosted addressing: 3 to 63 lower-case letters, digits, "-" and (over http
// only, where no certificate must match) "."; no IP address.
bool fitsInHostName(const std::string& bucket, const std::string& scheme);

} // namespace brevlane
