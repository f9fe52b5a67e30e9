#pragma once

#include "core/platform/Clock.h"

namespace brevlane::testing {

class FixedClock final : public Clock {
public:
    explicit FixedClock(LocalDateTime moment) : moment_(moment) {}
    LocalDateTime now() const override { return moment_; }

private:
    LocalDateTime moment_;
};

} // namespace brevlane::testing
