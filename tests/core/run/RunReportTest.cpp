/*
 * Checks the report text through its life: the heading alone at first, an empty line before the
 * folders, no line end after the last, and a reset that brings the heading back.
 */
#include "core/run/RunReport.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(RunReport, StartsAsHeaderAndOneLineEnd) {
    RunReport report;
    EXPECT_EQ(report.text(), "Sucessfully Created File(s) in:\r\n");
}

TEST(RunReport, FolderLinesFollowAnEmptyLineAndTheLastHasNoLineEnd) {
    RunReport report;
    report.addFolder("/srv/site/");
    report.addFolder("/srv/site/docs/");
    // Goes in front of the text, though the folders were added earlier.
    report.prependDateLine("12/14/04 09:05:07");
    EXPECT_EQ(report.text(), "12/14/04 09:05:07\r\nSucessfully Created File(s) in:\r\n\r\n"
                             "/srv/site/\r\n/srv/site/docs/");
    report.reset();
    EXPECT_EQ(report.text(), "Sucessfully Created File(s) in:\r\n");
}

TEST(RunReport, AnEditedTextIsKeptAsTypedUntilTheNextReset) {
    RunReport report;
    report.setText("my notes\n\xff no line end");
    EXPECT_EQ(report.text(), "my notes\n\xff no line end");
    report.addFolder("/a/");
    // After an edited text the folder follows one line end, without the empty line.
    EXPECT_EQ(report.text(), "my notes\n\xff no line end\r\n/a/");
    report.reset();
    EXPECT_EQ(report.text(), "Sucessfully Created File(s) in:\r\n");
}

} // namespace
} // namespace brevlane
