#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// The times S3 reads and writes, as seconds since the epoch (UTC).

// "20130524T000000Z": the x-amz-date of a signed request.
std::string amzDate(std::int64_t seconds);

// A listing's LastModified, "2009-10-12T17:50:30.000Z" (the fraction is optional and dropped).
std::optional<std::int64_t> parseIsoTime(std::string_view text);

// A Last-Modified header, "Wed, 12 Oct 2009 17:50:30 GMT" (RFC 7231's preferred form).
std::optional<std::int64_t> parseHttpDate(std::string_view text);

} // namespace brevlane
