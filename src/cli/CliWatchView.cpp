#include "CliWatchView.h"

#include <cstdio>
#include <cstring>

namespace brevlane {

void CliWatchView::pageUpdated(const std::string& path) {
    if (quiet_) return;
    const LocalDateTime now = clock_.now();
    std::printf("%04d-%02d-%02d %02d:%02d:%02d %s\n", now.year, now.month, now.day, now.hour,
                now.minute, now.second, path.c_str());
    std::fflush(stdout);
}

void CliWatchView::pageFailed(const std::string& path, const Failure& failure) {
    std::string sentence = "cannot write " + path + ": " + failure.reason();
    if (!failure.path.empty() && failure.path != path) sentence += " (" + failure.path + ")";
    std::fprintf(stderr, "brevlane-cli: %s; trying again at the folder's next change\n",
                 sentence.c_str());
}

void CliWatchView::folderUnwatched(const std::string& folder, int error) {
    std::fprintf(stderr, "brevlane-cli: warning: cannot watch %s: %s; its changes go unseen\n",
                 folder.c_str(), std::strerror(error));
}

} // namespace brevlane
