/*
 * Hashes a whole buffer in one libcrypto call and spells a digest as hex text; neither function
 * keeps any state.
 */
#include "core/checksums/Sha256Digest.h"

#include <openssl/evp.h>

namespace brevlane {

std::string hexOf(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    // Sized up front to 64 characters; the loop writes exactly two per byte, high half first, so
    // 0xaf becomes "af".
    std::string text(2 * digest.bytes.size(), '\0');
    char* out = text.data();
    for (const std::uint8_t byte : digest.bytes) {
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0f];
    }
    return text;
}

std::optional<Sha256Digest> sha256Of(std::string_view bytes) {
    Sha256Digest digest;
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.bytes.data(), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != digest.bytes.size())
        return std::nullopt;
    return digest;
}

} // namespace brevlane
