#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace brevlane {

// The path of a folder kept by names, as a tree of folders keeps them to cost a name a folder:
// `top` (the start folder's path, ending with "/"), then the name of each folder from the top
// down to this one, each followed by "/". `names` holds them from this folder up to the one
// below the top.
inline std::string pathFromNames(const std::string& top,
                                 const std::vector<const std::string*>& names) {
    std::string path = top;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path += **name;
        path += '/';
    }
    return path;
}

// The other way: the names in a path split at "/", empty ones left out ("docs/a/" and
// "/docs/a" both give "docs", "a").
inline std::vector<std::string> namesInPath(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) names.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

} // namespace brevlane
