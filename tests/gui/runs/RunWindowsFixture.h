#pragma once

#include "RecordingPrompter.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "gui/runs/WindowRun.h"
#include "gui/shell/Editor.h"
#include "gui/shell/MenuCode.h"
#include "gui/shell/WindowSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace brevlane::testing {

// The disk, except that writes of the chosen leaves fail as a full disk does.
class FullDiskFor final : public FileSystem {
public:
    std::expected<FolderEntries, Failure> readFolder(const std::string& folder) override {
        return disk.readFolder(folder);
    }
    std::expected<std::vector<ListedName>, Failure> listNames(const std::string& folder) override {
        return disk.listNames(folder);
    }
    std::expected<std::vector<std::string>, Failure>
    listSubfolders(const std::string& folder) override {
        return disk.listSubfolders(folder);
    }
    bool fileExists(const std::string& path) override { return disk.fileExists(path); }
    std::expected<std::string, Failure> readFile(const std::string& path) override {
        return disk.readFile(path);
    }
    void enterTree(const std::string& root) override { disk.enterTree(root); }
    void leaveTree() override { disk.leaveTree(); }
    std::expected<void, Failure> replaceFiles(const std::vector<FileWrite>& files,
                                              ReplaceMode mode) override {
        for (const FileWrite& file : files) {
            const std::string path = file.folder + file.leaf;
            if (onWriteThread) onWriteThread(path);
            // Runs write from a thread of their own; the windows are looked at on theirs,
            // while the run waits.
            if (onWrite && QThread::currentThread() == qApp->thread()) {
                onWrite(path);
            } else if (onWrite) {
                QMetaObject::invokeMethod(
                    qApp, [&] { onWrite(path); }, Qt::BlockingQueuedConnection);
            }
            if (full.contains(path))
                return std::unexpected(Failure{FailureKind::Other, path, ENOSPC});
        }
        return disk.replaceFiles(files, mode);
    }

    PosixFileSystem disk;
    std::set<std::string> full;
    // Called before every write, to look at the windows in the middle of a run.
    std::function<void(const std::string&)> onWrite;
    // Called before every write on the thread that writes, to hold a run where it is.
    std::function<void(const std::string&)> onWriteThread;
};

// The window set with the program's current folder in a fresh temporary tree, so the folder
// lists of the Create and Save Log windows start there.
class RunWindowsFixture : public ::testing::Test {
protected:
    RunWindowsFixture() {
        before_ = std::filesystem::current_path().string();
        EXPECT_EQ(::chdir(dir.path().c_str()), 0);
    }
    ~RunWindowsFixture() override { (void)::chdir(before_.c_str()); }

    // The temporary folder as the folder lists write it: no "/" at the end.
    std::string top() const { return dir.path().substr(0, dir.path().size() - 1); }

    template <typename Widget = QWidget> static Widget* control(QWidget& window, const char* name) {
        auto* widget = window.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name << " in " << window.objectName().toStdString();
        return widget;
    }
    // Clicks the button, and lets a run it starts go to its end.
    void click(QWidget& window, const char* name) {
        auto* button = control<QAbstractButton>(window, name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        waitForRun();
    }
    // One tick of the countdown, and the run a due tick starts, to its end.
    void tick() {
        windows.menuCode().UpdateTime();
        waitForRun();
    }
    void waitForRun() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !windows.windowRun().running(); }, 60000))
            << "the run did not end";
    }
    static void type(QWidget& window, const char* name, const QString& text) {
        auto* box = control<QLineEdit>(window, name);
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    static std::vector<std::string> visibleWindows() {
        std::vector<std::string> names;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow*>(window) && window->isVisible())
                names.push_back(window->objectName().toStdString());
        std::ranges::sort(names);
        return names;
    }

    TempDir dir;
    FullDiskFor fs;
    RecordingPrompter prompter;
    WindowSet windows{fs, prompter};

private:
    std::string before_;
};

} // namespace brevlane::testing
