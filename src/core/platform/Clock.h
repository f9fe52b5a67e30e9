#pragma once

#include "core/platform/LocalDateTime.h"

namespace brevlane {

// The present moment. The core never reads the system clock itself, so runs can be replayed
// at a chosen time in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    LocalDateTime now() const override;
};

} // namespace brevlane
