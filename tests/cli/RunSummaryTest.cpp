/*
 * Checks how the closing text of a run is put together from a report and three lists of messages,
 * and that the same text can be had line by line. A table pairs the lists with the exact text
 * expected, and one loop builds a summary from each row and compares both forms.
 */
#include "cli/RunSummary.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(RunSummary, eachListFollowsTheReportUnderItsHeadingOnlyWhenItHoldsSomething) {
    RunReport report;
    report.addFolder("/site/");
    // The report's text ends without a line end, so a list that follows has to open with two: one
    // closes the last line, the other makes the blank line above the heading.
    const std::string header = std::string(RunReport::header) + "\r\n\r\n/site/";
    struct Case {
        const char* what;
        std::vector<std::string> unwritten, stale, leftOut;
        std::string text;
    };
    const std::vector<Case> cases{
        {"nothing more", {}, {}, {}, header},
        {"pages not written",
         {"/site/a/index.html: disk full", "/site/b/index.html: disk full"},
         {},
         {},
         header + "\r\n\r\nPages not written:\r\n/site/a/index.html: disk full\r\n"
                  "/site/b/index.html: disk full"},
        {"keys left out",
         {},
         {},
         {"s3://b/x//y: a relative link cannot reach it"},
         header + "\r\n\r\nKeys left out:\r\ns3://b/x//y: a relative link cannot reach it"},
        {"all three, in that order",
         {"/site/a/index.html: disk full"},
         {"/site/.git/index.html"},
         {"s3://b/..: a relative link cannot reach it"},
         header + "\r\n\r\nPages not written:\r\n/site/a/index.html: disk full" +
             "\r\n\r\nPages in folders no longer published:\r\n/site/.git/index.html" +
             "\r\n\r\nKeys left out:\r\ns3://b/..: a relative link cannot reach it"},
    };
    for (const Case& c : cases) {
        const RunSummary summary(report, c.unwritten, c.stale, c.leftOut);
        EXPECT_EQ(summary.text(), c.text) << c.what;
        // The lines are the text's, without their ends.
        std::string joined;
        for (const std::string_view line : summary.lines())
            joined += std::string(joined.empty() ? "" : "\r\n") + std::string(line);
        EXPECT_EQ(joined, c.text) << c.what;
        // The count sees what joining cannot: two lines handed over as one, with the "\r\n" still
        // between them, would join to the same text.
        EXPECT_EQ(summary.lines().size(),
                  static_cast<std::size_t>(std::ranges::count(c.text, '\n') + 1))
            << c.what;
    }
}

} // namespace
} // namespace brevlane
