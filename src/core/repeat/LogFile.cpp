#include "core/repeat/LogFile.h"

#include <cerrno>

namespace brevlane {

std::string logFileLeaf(const std::string& fileName) {
    return fileName + ".log";
}

std::expected<void, Failure> saveLogFile(FileSystem& fs, std::string folder,
                                         const std::string& fileName, std::string_view report) {
    const std::string leaf = logFileLeaf(fileName);
    // An empty location is no folder, not the program's current one.
    if (folder.empty()) return std::unexpected(Failure{FailureKind::PathNotFound, leaf, ENOENT});
    if (!folder.ends_with('/')) folder += '/';
    return fs.replaceFile(folder, leaf, report, ReplaceMode::Sync);
}

} // namespace brevlane
