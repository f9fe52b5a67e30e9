#pragma once

#include "core/platform/FileSystem.h"

#include <expected>
#include <string>
#include <string_view>

namespace brevlane {

// The log's leaf: the name as typed, ".", "log". Nothing is trimmed or checked here.
std::string logFileLeaf(const std::string& fileName);

// Writes `report` (the report text as it stands, byte for byte) as fileName + ".log" into the
// existing folder `folder`, replacing a file of that name atomically and flushed to disk. A
// name holding "/" is a bad file name and nothing is written outside the folder.
std::expected<void, Failure> saveLogFile(FileSystem& fs, std::string folder,
                                         const std::string& fileName, std::string_view report);

} // namespace brevlane
