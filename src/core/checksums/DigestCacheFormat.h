#pragma once

#include "core/checksums/DigestCache.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// The bytes of a digest cache file: a header (a magic, the format version, the entry size,
// the entry count and a 64-bit check of everything else in the file, in 32 bytes of room)
// and then fixed-size entries, every number little-endian.
std::string encodeDigestCache(std::span<const CacheEntry> entries);

// The entries of `bytes`; none unless they are a whole, undamaged cache file of this version
// or of version 1, whose check was the SHA-256 in that room (a foreign, truncated or altered
// file proves nothing and is not used).
std::optional<std::vector<CacheEntry>> decodeDigestCache(std::string_view bytes);

// Whether `bytes` claim the version `encodeDigestCache` writes; an older file is worth saving
// again even when no digest is new.
bool isCurrentDigestCache(std::string_view bytes);

} // namespace brevlane
