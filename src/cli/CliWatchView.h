#pragma once

#include "platform/Clock.h"
#include "watch/WatchView.h"

namespace brevlane {

// Watch mode on a terminal: one line on stdout per rewritten page (the time and the path),
// unless quiet; failures on stderr always.
class CliWatchView final : public WatchView {
public:
    CliWatchView(const Clock& clock, bool quiet) : clock_(clock), quiet_(quiet) {}

    void pageUpdated(const std::string& path) override;
    void pageFailed(const std::string& path, const Failure& failure) override;
    void folderUnwatched(const std::string& folder, int error) override;

private:
    const Clock& clock_;
    bool quiet_;
};

} // namespace brevlane
