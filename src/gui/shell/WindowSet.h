#pragma once

#include "core/run/RunReport.h"
#include "core/repeat/TimerPanel.h"
#include "core/settings/AdvancedEdits.h"
#include "core/settings/PageSettings.h"
#include "core/settings/RunSettings.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;

namespace brevlane {

class AdvancedWindow;
class BrowseWindow;
class Editor;
class FileSystem;
class MenuCode;
class Prompter;
class Report;
class SaveLog;
class WindowRun;

// The wizard: the settings records, the five windows and the menu controller. Each window is
// made the first time anything asks for it, hidden rather than destroyed when left, and
// destroyed only by the shutdown. Every move from one window to another is made here, each
// with the position rule: the window shown takes the left and top of the one it replaces.
class WindowSet : public QObject {
    Q_OBJECT
public:
    WindowSet(FileSystem& fs, Prompter& prompter);
    ~WindowSet() override;

    PageSettings& page() { return page_; }
    RunSettings& run() { return run_; }
    RunReport& runReport() { return report_; }
    TimerPanel& timerPanel() { return panel_; }
    AdvancedEdits& advancedEdits() { return advanced_; }
    FileSystem& fileSystem() { return fs_; }
    WindowRun& windowRun() { return *windowRun_; }
    Prompter& prompter() { return prompter_; }

    // The windows, made on first touch.
    Editor& editor();
    AdvancedWindow& advancedWindow();
    BrowseWindow& browseWindow();
    Report& report();
    SaveLog& saveLog();
    MenuCode& menuCode();

    // Shows the Editor where the window system puts a new window.
    void start();

    // The moves, named after their trigger.
    void editorNext();
    void editorAdvanced();
    void advancedDone();
    void browseCancel();
    void runSucceeded();
    void reportClose();
    void reportSaveReport();
    void saveLogCancel();
    void saveLogWritten();

    // The shutdown: closes every window made so far in a fixed order, stops Timer1, then
    // releases them in another fixed order and emits `finished`. Runs once; later calls, such
    // as the close events it causes itself, do nothing.
    void UnloadForms();

    // The run of the Create button and of the countdown.
    void CreateFiles();
    bool shuttingDown() const { return shuttingDown_; }

signals:
    // A window (or "MenuCode") closed by the shutdown, in closing order.
    void windowClosed(const QString& name);
    // Every window is released: the program ends.
    void finished();

private:
    template <typename Window> void connectClose(Window& window);
    void release();
    // The report went back to its header line.
    void reportReset();
    // The countdown changed the run settings or the timer panel.
    void countdownChanged();

    FileSystem& fs_;
    Prompter& prompter_;
    PageSettings page_;
    RunSettings run_;
    RunReport report_;
    TimerPanel panel_;
    AdvancedEdits advanced_;

    std::unique_ptr<WindowRun> windowRun_;
    std::unique_ptr<MenuCode> menuCode_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<AdvancedWindow> advancedWindow_;
    std::unique_ptr<BrowseWindow> browseWindow_;
    std::unique_ptr<Report> reportWindow_;
    std::unique_ptr<SaveLog> saveLog_;
    bool shuttingDown_ = false;
};

} // namespace brevlane
