#include "cli/AbsolutePath.h"

#include <filesystem>

namespace brevlane {

std::string absolutePath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::string text = absolute.lexically_normal().string();
    return text.empty() ? path : text;
}

} // namespace brevlane
