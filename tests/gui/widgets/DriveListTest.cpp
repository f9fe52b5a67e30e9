#include "gui/widgets/DriveList.h"

#include "TempDir.h"

#include <QSignalSpy>
#include <QStorageInfo>
#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(DriveListTest, ListsTheMountedVolumesAndSelectsTheOneHoldingTheFolder) {
    testing::TempDir dir;
    DriveList drives;
    drives.showVolumeOf(dir.path());

    const std::string expected =
        QStorageInfo(QString::fromStdString(dir.path())).rootPath().toStdString();
    EXPECT_EQ(drives.drive(), expected);
    EXPECT_EQ(drives.currentText().toStdString(), expected);
    EXPECT_EQ(DriveList::volumeRootOf(dir.path()), expected);
    EXPECT_NE(drives.findText("/"), -1);
    for (int i = 1; i < drives.count(); ++i)
        EXPECT_LT(drives.itemText(i - 1), drives.itemText(i)) << "listed once, in order";
}

TEST(DriveListTest, ChoosingAVolumeAnnouncesItsRoot) {
    DriveList drives;
    drives.showVolumeOf("/");
    std::vector<std::string> chosen;
    QObject::connect(&drives, &DriveList::driveChosen,
                     [&](const std::string& root) { chosen.push_back(root); });
    const int slash = drives.findText("/");
    ASSERT_NE(slash, -1);
    emit drives.activated(slash);
    EXPECT_EQ(chosen, std::vector<std::string>{"/"});
}

TEST(DriveListTest, AFolderOutsideAnyKnownVolumeFallsBackToTheRoot) {
    EXPECT_EQ(DriveList::volumeRootOf("/no/such/folder/anywhere"),
              QStorageInfo::root().rootPath().toStdString());
}

} // namespace
} // namespace brevlane
