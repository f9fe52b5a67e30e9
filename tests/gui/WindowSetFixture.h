#pragma once

#include "RecordingPrompter.h"
#include "TempDir.h"
#include "core/platform/PosixFileSystem.h"
#include "gui/shell/WindowSet.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace brevlane::testing {

// A window set over the real disk whose message boxes and dialogs a test answers.
class WindowSetFixture : public ::testing::Test {
protected:
    // The shared menu item `name` ("mfNew", "mhAbout", ...) of `window`.
    static QAction* menuItem(QMainWindow& window, const char* name) {
        auto* action = window.menuBar()->findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name << " in " << window.objectName().toStdString();
        return action;
    }

    // Chooses `relative` in the next file dialog, or cancels it when empty.
    void choose(std::optional<std::string> relative) {
        prompter.choices.push_back(relative ? std::optional(dir / *relative) : std::nullopt);
    }

    TempDir dir;
    PosixFileSystem fs;
    RecordingPrompter prompter;
    WindowSet windows{fs, prompter};
};

} // namespace brevlane::testing
