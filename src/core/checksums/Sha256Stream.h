#pragma once

#include "core/checksums/Sha256Digest.h"

#include <cstddef>
#include <optional>

struct evp_md_st;
struct evp_md_ctx_st;

namespace brevlane {

// A running SHA-256 over bytes given piece by piece, from OpenSSL's libcrypto (which uses
// the CPU's SHA instructions where it has them). The algorithm is fetched once, not per file.
// Not thread-safe: one per thread.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    // Each answers false when libcrypto fails (it cannot give SHA-256, or memory ran out).
    bool start();
    bool add(const void* bytes, std::size_t size);
    std::optional<Sha256Digest> finish();

private:
    evp_md_st* algorithm_ = nullptr;
    evp_md_ctx_st* context_ = nullptr;
};

} // namespace brevlane
