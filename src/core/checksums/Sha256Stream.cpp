/*
 * Wraps one libcrypto digest context: call start, then add as often as needed, then finish;
 * another start resets the same context for the next digest.
 */
#include "core/checksums/Sha256Stream.h"

#include <openssl/evp.h>

namespace brevlane {

Sha256Stream::Sha256Stream()
    : algorithm_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {}

Sha256Stream::~Sha256Stream() {
    EVP_MD_CTX_free(context_);
    EVP_MD_free(algorithm_);
}

bool Sha256Stream::start() {
    // A fetch or allocation that failed in the constructor shows up here, so add and finish need a
    // start that answered true.
    return algorithm_ != nullptr && context_ != nullptr &&
           EVP_DigestInit_ex2(context_, algorithm_, nullptr) == 1;
}

bool Sha256Stream::add(const void* bytes, std::size_t size) {
    return EVP_DigestUpdate(context_, bytes, size) == 1;
}

std::optional<Sha256Digest> Sha256Stream::finish() {
    Sha256Digest digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_, digest.bytes.data(), &length) != 1 ||
        length != digest.bytes.size())
        return std::nullopt;
    return digest;
}

} // namespace brevlane
