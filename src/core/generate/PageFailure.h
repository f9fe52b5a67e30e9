#pragma once

#include "generate/GeneratorContext.h"

#include <cstdint>

namespace brevlane {

// A generator's reaction to a failure, and the status it returns. Bad names, missing paths and
// denied permissions are shown (note, alert, timer off, in this order) and stop the run with 1;
// any other failure leaves the page unwritten, is passed on as a notice, and returns 0.
std::int32_t reactToPageFailure(GeneratorContext& context, const Failure& failure);

} // namespace brevlane
