#pragma once

#include <cstdint>

namespace brevlane {

// Seconds since the epoch, for signatures. An interface, so that signing is replayed at a
// chosen time in tests; the core never reads the clock itself.
class UtcClock {
public:
    virtual ~UtcClock() = default;
    virtual std::int64_t nowSeconds() const = 0;
};

class SystemUtcClock final : public UtcClock {
public:
    std::int64_t nowSeconds() const override;
};

} // namespace brevlane
