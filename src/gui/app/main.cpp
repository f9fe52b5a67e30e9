#include "core/platform/PosixFileSystem.h"
#include "gui/shell/AppIcon.h"
#include "gui/shell/QtPrompter.h"
#include "gui/shell/WindowSet.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts with a long plugin message when it finds no display; say what to do instead.
bool hasDesktopSession() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!hasDesktopSession()) {
        std::fputs("brevlane: needs a desktop session (no display found); on servers and in "
                   "scripts use brevlane-cli\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("brevlane");
    // The shutdown ends the program, whichever window it starts from.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(brevlane::brevlaneIcon());

    brevlane::PosixFileSystem fs;
    brevlane::QtPrompter prompter;
    brevlane::WindowSet windows(fs, prompter);
    QObject::connect(&windows, &brevlane::WindowSet::finished, &app, &QApplication::quit);
    windows.start();
    return QApplication::exec();
}
