#pragma once

#include "core/run/RunReport.h"

#include <string>
#include <string_view>
#include <vector>

namespace brevlane {

// What the command line reports of a run: the run report, and when pages were left unwritten,
// a line of its own after it and one line per such page, so that the report's header is never
// the only word on folders whose pages are missing. Pages left in folders no longer published,
// and a bucket's keys that no page links, follow the same way. Lines end with CR LF as in the
// report.
class RunSummary {
public:
    static constexpr std::string_view unwrittenHeading = "Pages not written:";
    static constexpr std::string_view staleHeading = "Pages in folders no longer published:";
    static constexpr std::string_view leftOutHeading = "Keys left out:";

    RunSummary(const RunReport& report, const std::vector<std::string>& unwrittenPages,
               const std::vector<std::string>& stalePages = {},
               const std::vector<std::string>& leftOutKeys = {});

    // As the log file holds it: CR LF between lines, none after the last.
    const std::string& text() const { return text_; }
    // The same lines, without their line ends.
    std::vector<std::string_view> lines() const;

private:
    std::string text_;
};

} // namespace brevlane
