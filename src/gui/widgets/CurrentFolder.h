#pragma once

#include <string>

namespace brevlane {

// The program's current folder as bytes, where the folder lists of a window start.
std::string currentFolder();

} // namespace brevlane
