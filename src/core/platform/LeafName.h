#pragma once

#include "core/platform/Failure.h"

#include <string>

namespace brevlane {

// Whether `leaf` cannot name a file in a folder: empty, "." or "..", or holding "/" or NUL.
bool hasBadLeafCharacters(const std::string& leaf);

// The bad-file-name failure for `path`.
Failure badFileName(std::string path);

} // namespace brevlane
