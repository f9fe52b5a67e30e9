#pragma once

#include "cli/OutputStream.h"
#include "core/platform/Clock.h"
#include "core/watch/WatchView.h"

namespace brevlane {

// Watch mode on a terminal: one line on `out` per rewritten page (the time and the path),
// unless quiet; failures on `err` always. Both are the command line's checked, escaping
// streams. Output that can no longer be written is told once on `err`, and watching goes on.
class CliWatchView final : public WatchView {
public:
    CliWatchView(OutputStream& out, OutputStream& err, const Clock& clock, bool quiet)
        : out_(out), err_(err), clock_(clock), quiet_(quiet) {}

    void pageUpdated(const std::string& path) override;
    void pageFailed(const std::string& path, const Failure& failure) override;
    void folderNotPaged(const std::string& page, const Failure& failure) override;
    void folderUnwatched(const std::string& folder, int error) override;
    void ignoreFileFailed(const Failure& failure) override;

    // A message of watch mode itself on `err`, after "brevlane-cli: ".
    void tell(const std::string& sentence);
    // Whether some output could not be written.
    bool outputLost() const { return out_.failed() || err_.failed(); }

private:
    void flushOut();

    OutputStream& out_;
    OutputStream& err_;
    const Clock& clock_;
    bool quiet_;
    bool toldLostOutput_ = false;
};

} // namespace brevlane
