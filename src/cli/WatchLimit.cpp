#include "cli/WatchLimit.h"

#include <fstream>

namespace brevlane {

namespace {

// The number a sysctl file holds; empty when it cannot be read.
std::string readSetting(const std::string& file) {
    std::ifstream in(file);
    std::string value;
    in >> value;
    return value;
}

std::string now(const std::string& value) {
    return value.empty() ? "" : "now " + value;
}

} // namespace

std::string watchLimitAdvice(std::size_t more, const std::string& userFile,
                             const std::string& systemFile) {
    const std::string user = readSetting(userFile);
    const std::string system = readSetting(systemFile);
    std::string setting;
    if (!user.empty()) {
        setting = "user.max_inotify_watches of this user namespace (now " + user +
                  "; fs.inotify.max_user_watches for the first user namespace" +
                  (system.empty() ? "" : ", " + now(system)) + ")";
    } else {
        setting = "fs.inotify.max_user_watches" + (system.empty() ? "" : " (" + now(system) + ")");
    }
    return "raise the sysctl " + setting + " by at least " + std::to_string(more);
}

} // namespace brevlane
