#include "core/platform/LeafName.h"

#include <cerrno>
#include <string_view>

namespace brevlane {

bool hasBadLeafCharacters(const std::string& leaf) {
    return leaf.empty() || leaf == "." || leaf == ".." ||
           leaf.find_first_of(std::string_view("/\0", 2)) != std::string::npos;
}

Failure badFileName(std::string path) {
    return Failure{FailureKind::BadFileName, std::move(path), ENAMETOOLONG};
}

} // namespace brevlane
