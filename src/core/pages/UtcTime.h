#pragma once

#include <cstdint>
#include <string>

namespace brevlane {

// `seconds` since the epoch as an ISO 8601 UTC time, "2026-12-01T10:00:00Z". Any value gives a
// well-formed text: years beyond 9999 or before 0 get more digits or a sign.
std::string utcSeconds(std::int64_t seconds);

// The same to the minute, "2026-12-01T10:00Z", for what a page shows: a page that lists its own
// file then changes with a rewrite only when the minute does.
std::string utcMinutes(std::int64_t seconds);
// The same put at the end of `out`, for a page built in one buffer.
void appendUtcMinutes(std::string& out, std::int64_t seconds);

} // namespace brevlane
