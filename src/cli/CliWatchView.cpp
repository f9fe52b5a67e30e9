#include "cli/CliWatchView.h"

#include <cstdio>
#include <cstring>

namespace brevlane {

void CliWatchView::pageUpdated(const std::string& path) {
    if (quiet_) return;
    const LocalDateTime now = clock_.now();
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d ", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    out_.writeLine(time + path);
    flushOut();
}

void CliWatchView::flushOut() {
    if (out_.flush() || toldLostOutput_) return;
    // A reader that went away (`| head`) costs the lines, not the watch.
    toldLostOutput_ = true;
    tell("cannot write to standard output: " +
         Failure{FailureKind::Other, "", out_.error()}.reason() +
         "; the pages are still kept current");
}

void CliWatchView::pageFailed(const std::string& path, const Failure& failure) {
    std::string sentence = "cannot write " + path + ": " + failure.reason();
    if (!failure.path.empty() && failure.path != path) sentence += " (" + failure.path + ")";
    tell(sentence + "; trying again at the folder's next change");
}

void CliWatchView::folderNotPaged(const std::string& page, const Failure& failure) {
    tell("warning: cannot read the folder " + failure.path + ": " + failure.reason() + ", so " +
         page + " is not written");
}

void CliWatchView::folderUnwatched(const std::string& folder, int error) {
    tell("warning: cannot watch " + folder + ": " + std::strerror(error) +
         "; its changes go unseen");
}

void CliWatchView::ignoreFileFailed(const Failure& failure) {
    tell("cannot read the ignore file " + failure.path + ": " + failure.reason() +
         "; its folder keeps the rules it had until it can be read");
}

void CliWatchView::tell(const std::string& sentence) {
    err_.writeLine("brevlane-cli: " + sentence);
    err_.flush();
}

} // namespace brevlane
