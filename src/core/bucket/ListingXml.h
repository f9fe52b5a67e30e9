#pragma once

#include "core/bucket/BucketObjects.h"

#include <expected>
#include <string>
#include <string_view>

namespace brevlane {

// A ListObjectsV2 answer (ListBucketResult). Keys and prefixes are decoded when the answer
// says <EncodingType>url</EncodingType>, and only then: a server that ignored the request
// sends them raw, and decoding those would change keys holding "%" or "+". A failure is a
// sentence on what was wrong with the answer.
std::expected<ListedPage, std::string> parseListing(std::string_view xml);

// "\"abc\"" -> "abc": S3 quotes ETags in headers and listings.
std::string unquotedEtag(std::string_view etag);

} // namespace brevlane
