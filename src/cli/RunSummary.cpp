#include "cli/RunSummary.h"

namespace brevlane {

RunSummary::RunSummary(const RunReport& report, const std::vector<std::string>& unwrittenPages,
                       const std::vector<std::string>& stalePages,
                       const std::vector<std::string>& leftOutKeys)
    : text_(report.text()) {
    const auto section = [&](std::string_view heading, const std::vector<std::string>& pages) {
        if (pages.empty()) return;
        text_ += "\r\n\r\n";
        text_ += heading;
        for (const std::string& page : pages) {
            text_ += "\r\n";
            text_ += page;
        }
    };
    section(unwrittenHeading, unwrittenPages);
    section(staleHeading, stalePages);
    section(leftOutHeading, leftOutKeys);
}

std::vector<std::string_view> RunSummary::lines() const {
    std::vector<std::string_view> lines;
    std::string_view rest = text_;
    while (true) {
        const auto end = rest.find("\r\n");
        lines.push_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    return lines;
}

} // namespace brevlane
