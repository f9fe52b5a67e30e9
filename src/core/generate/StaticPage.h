#pragma once

#include "generate/GeneratorContext.h"

#include <cstdint>
#include <string>

namespace brevlane {

// Writes the static listing page base + "." + kind into `folder` (a path ending with "/"):
// the start template, a row per subfolder, the split text, a row per file that passes the
// file-type filter, and the end template. Returns 0, or 1 after a failure was shown.
std::int32_t CreateStaticPage(GeneratorContext& context, const std::string& folder,
                              const std::string& base, const std::string& kind, bool showSize,
                              bool showDate);

} // namespace brevlane
