#pragma once

#include <string>

namespace brevlane::testing {

// The cache file `current` (as encodeDigestCache writes it) as version 1 wrote the same
// entries: the version number 1, and the SHA-256 of the header's numbers and the entries in
// the check's room.
std::string asVersionOne(std::string current);

} // namespace brevlane::testing
