#include "gui/widgets/DirectoryList.h"

#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"

#include <QFile>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

using testing::TempDir;

// The list as lines, each indented by its depth, with the open folder marked.
std::vector<std::string> lines(const DirectoryList& list) {
    std::vector<std::string> result;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += item->text(0).toStdString();
        if (item == list.currentItem()) line += " *";
        result.push_back(line);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        walk(list.topLevelItem(i), 0);
    return result;
}

QTreeWidgetItem* itemNamed(const DirectoryList& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// What the window system sends for a double click: press, release, double click, release.
void doubleClick(DirectoryList& list, QTreeWidgetItem* item) {
    const QPoint at = list.visualItemRect(item).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

class DirectoryListTest : public ::testing::Test {
protected:
    DirectoryListTest() {
        for (const char* folder : {"site/b", "site/A", "site/c/deep", "site/.hidden"})
            dir.makeFolder(folder);
        dir.writeFile("site/file.txt", "not a folder");
        list.resize(300, 400);
        list.show();
    }

    std::string root() const { return dir.path().substr(0, dir.path().size() - 1); }
    std::string leaf() const { return std::filesystem::path(root()).filename().string(); }

    TempDir dir;
    PosixFileSystem fs;
    DirectoryList list{fs};
};

TEST_F(DirectoryListTest, ShowsTheChainFromTheRootThenTheSubfolders) {
    list.open(root(), dir / "site");
    EXPECT_EQ(list.path(), dir / "site");
    EXPECT_EQ(lines(list), (std::vector<std::string>{root(), "  site *", "    .hidden", "    A",
                                                     "    b", "    c"}));
}

TEST_F(DirectoryListTest, TheFileSystemRootChainNamesEveryFolderOnTheWay) {
    list.open("/", dir / "site/c");
    std::vector<std::string> expected{"/"};
    std::string indent = "  ";
    for (const auto& part : std::filesystem::path(dir / "site/c").relative_path()) {
        expected.push_back(indent + part.string());
        indent += "  ";
    }
    expected.back() += " *";
    expected.push_back(indent + "deep");
    EXPECT_EQ(lines(list), expected);
}

TEST_F(DirectoryListTest, APressIsAnnouncedBeforeADoubleClickOpensTheFolder) {
    list.open(root(), dir / "site");
    std::vector<std::string> atPress;
    std::vector<std::string> opened;
    QObject::connect(&list, &DirectoryList::aboutToPress, [&] { atPress.push_back(list.path()); });
    QObject::connect(&list, &DirectoryList::folderOpened,
                     [&](const std::string& folder) { opened.push_back(folder); });

    doubleClick(list, itemNamed(list, "c"));
    EXPECT_EQ(list.path(), dir / "site/c");
    ASSERT_FALSE(atPress.empty());
    EXPECT_EQ(atPress.front(), dir / "site");
    EXPECT_EQ(atPress.back(), dir / "site");
    EXPECT_EQ(opened, std::vector<std::string>{dir / "site/c"});
    EXPECT_EQ(lines(list), (std::vector<std::string>{root(), "  site", "    c *", "      deep"}));

    // A press on a folder of the chain opens nothing by itself.
    atPress.clear();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(itemNamed(list, "site")).center());
    EXPECT_EQ(atPress, std::vector<std::string>{dir / "site/c"});
    EXPECT_EQ(list.path(), dir / "site/c");

    doubleClick(list, itemNamed(list, "site"));
    EXPECT_EQ(list.path(), dir / "site");
}

TEST_F(DirectoryListTest, EnterOpensTheCurrentFolderAfterAnnouncingIt) {
    list.open(root(), dir / "site");
    int presses = 0;
    QObject::connect(&list, &DirectoryList::aboutToPress, [&] { ++presses; });
    list.setCurrentItem(itemNamed(list, "b"));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(list.path(), dir / "site/b");
}

TEST_F(DirectoryListTest, ADriveReturnsToTheFolderLastOpenThereOrItsRoot) {
    list.open(root(), dir / "site/c");
    list.setDrive("/");
    EXPECT_EQ(list.path(), "/");
    list.setDrive(root());
    EXPECT_EQ(list.path(), dir / "site/c");

    list.setDrive("/");
    std::filesystem::remove_all(dir / "site/c");
    list.setDrive(root());
    EXPECT_EQ(list.path(), root());
}

TEST_F(DirectoryListTest, NamesThatAreNotUtf8AreOpenedByTheirBytes) {
    const std::string odd = "caf\xe9";
    dir.makeFolder("site/" + odd + "/inner");
    list.open(root(), dir / "site");
    QTreeWidgetItem* item = itemNamed(list, QFile::decodeName(QByteArray::fromStdString(odd)));
    ASSERT_NE(item, nullptr);
    doubleClick(list, item);
    EXPECT_EQ(list.path(), dir / ("site/" + odd));
    EXPECT_NE(itemNamed(list, "inner"), nullptr);
}

TEST_F(DirectoryListTest, AFolderThatCannotBeListedShowsOnlyItsChain) {
    list.open(root(), dir / "site/missing");
    EXPECT_EQ(lines(list), (std::vector<std::string>{root(), "  site", "    missing *"}));
}

} // namespace
} // namespace brevlane
