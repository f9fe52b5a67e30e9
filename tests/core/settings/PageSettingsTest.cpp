#include "core/settings/PageSettings.h"

#include "core/settings/RunSettings.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(PageSettings, StartValues) {
    const PageSettings page;
    EXPECT_EQ(page.htmlStart, defaultHtmlStart());
    EXPECT_EQ(page.htmlEnd, defaultHtmlEnd());
    EXPECT_TRUE(page.cFileSize);
    EXPECT_TRUE(page.cDateFileCreated);
    EXPECT_EQ(page.FolderRow, " Class=\"info\" id=\"Folder\" bgColor = \"#B3C4CC\" "
                              "onMouseOver=\"RowHover(this)\" onMouseOut=\"RowOut(this)\"");
    EXPECT_EQ(page.FolderRow.size(), 100u);
    EXPECT_EQ(page.FileRow, " Class=\"info\" id=\"File\"  bgColor=\"#F4EAB0\" "
                            "onMouseOver=\"RowHover(this)\" onMouseOut=\"RowOut(this)\"");
    EXPECT_EQ(page.FileRow.size(), 97u);
    for (const std::string* cell :
         {&page.td1, &page.td2, &page.td3, &page.td4, &page.td5, &page.td6})
        EXPECT_EQ(*cell, " Class=\"info\"");
    EXPECT_EQ(page.splitText, "");
    EXPECT_TRUE(page.FileList.empty());
}

TEST(RunSettings, StartValues) {
    const RunSettings run;
    EXPECT_EQ(run.Address, "");
    EXPECT_EQ(run.FileName, "index");
    EXPECT_EQ(run.CodeSelect.text(), "html");
    EXPECT_TRUE(run.CodeSelect.isStatic());
    EXPECT_FALSE(ListingKind::asp().isStatic());
    EXPECT_FALSE(run.CreateCodeCheck);
    EXPECT_EQ(run.RunTime, "0");
    EXPECT_EQ(run.RunTimeSec, "0");
}

} // namespace
} // namespace brevlane
