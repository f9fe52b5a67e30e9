#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// S3's URI encoding, the one its signatures are computed over: every byte outside
// A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex); "/" stays as it is only when
// `keepSlash` (object paths), never in query names and values.
std::string uriEncode(std::string_view bytes, bool keepSlash);

// A key as ListObjectsV2 sends it with encoding-type=url: %XX is the byte XX and "+" a space.
// AWS writes a space as "+" there (botocore decodes with unquote_plus) and a literal "+" as
// %2B; Swift writes both as %XX, which the same decoding reads. None for a "%" not followed
// by two hex digits: the key would come out wrong whatever was guessed.
std::optional<std::string> decodeListedKey(std::string_view encoded);

} // namespace brevlane
