#pragma once

#include "TempDir.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brevlane::testing {

// Every page and listing under `folder` (index.html, index.asp, index.json; not through
// links), by path, with its text.
inline std::map<std::string, std::string> pageFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        const auto leaf = item.path().filename();
        if (!item.is_symlink() &&
            (leaf == "index.html" || leaf == "index.asp" || leaf == "index.json"))
            found[item.path()] = readFile(item.path());
    }
    return found;
}

// The pages that are not in both sets with the same text.
inline std::vector<std::string> differingPages(const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after) {
    std::vector<std::string> paths;
    for (const auto& [path, text] : after)
        if (!before.contains(path) || before.at(path) != text) paths.push_back(path);
    for (const auto& [path, text] : before)
        if (!after.contains(path)) paths.push_back(path);
    return paths;
}

} // namespace brevlane::testing
