/*
 * Wraps OpenSSL's one-call digest and HMAC functions and turns raw digests into hex. The bytes
 * travel as strings with explicit lengths, since they may hold zeros.
 */
#include "core/bucket/Digest.h"

#include <new>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace brevlane {

namespace {

std::string digest(const EVP_MD* kind, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // With a built-in digest this fails only when libcrypto cannot allocate: the same as a
    // string that cannot grow.
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, kind, nullptr) != 1)
        throw std::bad_alloc();
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace

// Takes the high half of a byte first: 0x2F becomes "2f". The loop variable is unsigned because a
// negative char would index outside the digits.
std::string lowerHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    return lowerHex(digest(EVP_sha256(), bytes));
}

std::string md5Hex(std::string_view bytes) {
    return lowerHex(digest(EVP_md5(), bytes));
}

// Returns raw bytes, not hex, so that a result can serve directly as the key of a further HMAC, as
// Signature Version 4 requires.
std::string hmacSha256(std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), out,
             &length) == nullptr)
        throw std::bad_alloc(); // as above
    return std::string(reinterpret_cast<const char*>(out), length);
}

} // namespace brevlane
