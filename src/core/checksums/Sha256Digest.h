#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// A SHA-256 digest: 32 bytes.
struct Sha256Digest {
    std::array<std::uint8_t, 32> bytes{};

    friend bool operator==(const Sha256Digest&, const Sha256Digest&) = default;
};

// The 64 lower-case hex digits `sha256sum` prints.
std::string hexOf(const Sha256Digest& digest);

// The digest of `bytes` in one go; none only when libcrypto cannot give SHA-256 at all.
std::optional<Sha256Digest> sha256Of(std::string_view bytes);

} // namespace brevlane
