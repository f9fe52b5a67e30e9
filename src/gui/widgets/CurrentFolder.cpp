#include "gui/widgets/CurrentFolder.h"

#include <cerrno>
#include <unistd.h>

namespace brevlane {

std::string currentFolder() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Removed from under the program: the root is the one folder certain to be there.
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

} // namespace brevlane
