#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// Digests over OpenSSL's libcrypto. Hex texts are lower-case, as S3 writes them.

std::string sha256Hex(std::string_view bytes);

// The raw 32-byte HMAC-SHA256 of `message` under `key`.
std::string hmacSha256(std::string_view key, std::string_view message);

// The MD5 of `bytes`: what S3 gives as the ETag of a single-part upload.
std::string md5Hex(std::string_view bytes);

// Each byte as two lower-case hex digits.
std::string lowerHex(std::string_view bytes);

} // namespace brevlane
