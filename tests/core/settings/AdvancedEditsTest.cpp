#include "core/settings/AdvancedEdits.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

using List = std::vector<std::string>;

TEST(AdvancedEdits, RemoveSelectedDropsExactlyTheSelectedEntries) {
    const struct {
        List list;
        std::vector<std::size_t> selected;
        List left;
    } cases[] = {
        {{"a", "b", "c", "d"}, {0, 2}, {"b", "d"}},
        {{"a", "b", "c", "d"}, {2, 0}, {"b", "d"}},
        {{"a", "b", "c", "d"}, {}, {"a", "b", "c", "d"}},
        {{"a", "b", "c", "d"}, {0, 1, 2, 3}, {}},
        {{"txt", "txt", "pdf"}, {1}, {"txt", "pdf"}},
        {{"a", "b"}, {1, 5}, {"a"}},
        {{}, {0}, {}},
    };
    for (const auto& c : cases) {
        List list = c.list;
        removeSelectedFileTypes(list, c.selected);
        EXPECT_EQ(list, c.left) << ::testing::PrintToString(c.list) << " less "
                                << ::testing::PrintToString(c.selected);
    }
}

TEST(AdvancedEdits, OkHoldsTheListLastEntryFirstAndCancelGivesItBackInOrder) {
    PageSettings page;
    AdvancedEdits edits;
    for (const char* type : {"txt", "pdf", "htm"}) {
        edits.FileAdd = type;
        ASSERT_TRUE(edits.add(page));
    }
    EXPECT_TRUE(edits.HiddenFileList().empty()) << "Add confirms nothing";
    edits.ok(page);
    EXPECT_EQ(edits.HiddenFileList(), (List{"htm", "pdf", "txt"}));

    // Reopen, remove some, add another, then Cancel: the list as it stood at that Ok.
    edits.takeSnapshot(page);
    removeSelectedFileTypes(page.FileList, {0, 2});
    edits.FileAdd = "gif";
    edits.add(page);
    ASSERT_EQ(page.FileList, (List{"pdf", "gif"}));
    edits.cancel(page);
    EXPECT_EQ(page.FileList, (List{"txt", "pdf", "htm"}));
    EXPECT_EQ(edits.HiddenFileList(), (List{"htm", "pdf", "txt"}));
}

TEST(AdvancedEdits, CancelBeforeAnyOkEmptiesTheList) {
    PageSettings page;
    AdvancedEdits edits;
    edits.takeSnapshot(page);
    edits.FileAdd = ".txt";
    edits.add(page);
    edits.cancel(page);
    EXPECT_TRUE(page.FileList.empty());
}

TEST(AdvancedEdits, CancelRestoresTheNineTextsAsAtOpeningAndThePlaceholder) {
    PageSettings page;
    page.splitText = "<tr><td>split</td></tr>";
    const PageSettings atOpening = page;
    AdvancedEdits edits;
    edits.takeSnapshot(page);
    EXPECT_EQ(edits.savedTexts().sFolderTR, atOpening.FolderRow);
    EXPECT_EQ(edits.savedTexts().ssplitText, atOpening.splitText);
    EXPECT_EQ(edits.savedTexts().sFileTD3, atOpening.td6);

    int n = 0;
    for (std::string* text : {&page.FolderRow, &page.td1, &page.td2, &page.td3, &page.splitText,
                              &page.FileRow, &page.td4, &page.td5, &page.td6})
        *text = "edited " + std::to_string(n++);
    page.htmlStart = "template edits are not the window's";
    page.cFileSize = false;
    edits.FileAdd = "half-typ";
    edits.cancel(page);

    PageSettings expected = atOpening;
    expected.htmlStart = "template edits are not the window's";
    expected.cFileSize = false;
    EXPECT_EQ(page, expected);
    EXPECT_EQ(edits.FileAdd, fileAddPlaceholder);
}

TEST(AdvancedEdits, OkAndAddLeaveTheAddBoxAndTheCopiesAlone) {
    PageSettings page;
    AdvancedEdits edits;
    edits.takeSnapshot(page);
    const auto copies = edits.savedTexts();
    edits.FileAdd = "pd";
    edits.ok(page);
    EXPECT_EQ(edits.FileAdd, "pd") << "text typed but not added stays for the next opening";
    page.FolderRow = "changed";
    edits.FileAdd = "txt";
    edits.add(page);
    EXPECT_EQ(edits.savedTexts(), copies);
    EXPECT_TRUE(edits.HiddenFileList().empty());
}

TEST(AdvancedEdits, AddBoxStartsWithThePlaceholderAndAClickEmptiesIt) {
    AdvancedEdits edits;
    EXPECT_EQ(edits.FileAdd, "blank to list all files");
    PageSettings page;
    EXPECT_FALSE(edits.add(page));
    EXPECT_TRUE(page.FileList.empty());
    edits.clickFileAdd();
    EXPECT_EQ(edits.FileAdd, "");
    edits.FileAdd = "tx";
    edits.clickFileAdd();
    EXPECT_EQ(edits.FileAdd, "");
}

} // namespace
} // namespace brevlane
