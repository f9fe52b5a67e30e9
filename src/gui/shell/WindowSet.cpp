#include "gui/shell/WindowSet.h"

#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/runs/WindowRun.h"
#include "gui/settings/AdvancedWindow.h"
#include "gui/shell/Editor.h"
#include "gui/shell/MenuCode.h"

#include <QTimer>

namespace brevlane {

namespace {

// The position rule: the window to be shown stands where the one it replaces stands.
void takePosition(QWidget& shown, const QWidget& replaced) {
    shown.move(replaced.pos());
}

template <typename Window> void hideIfMade(const std::unique_ptr<Window>& window) {
    if (window) window->hide();
}

} // namespace

WindowSet::WindowSet(FileSystem& fs, Prompter& prompter)
    : fs_(fs), prompter_(prompter), windowRun_(std::make_unique<WindowRun>(*this)) {}

WindowSet::~WindowSet() = default;

template <typename Window> void WindowSet::connectClose(Window& window) {
    connect(&window, &WizardWindow::closeRequested, this, &WindowSet::UnloadForms);
}

MenuCode& WindowSet::menuCode() {
    if (!menuCode_) {
        menuCode_ = std::make_unique<MenuCode>(fs_, prompter_, page_, advanced_, run_, panel_,
                                               [this] { UnloadForms(); });
        menuCode_->setCreateFiles([this] { CreateFiles(); });
        menuCode_->countdown().setChangeListener([this] { countdownChanged(); });
        // Windows not made yet show the records as they are when they are made.
        connect(menuCode_.get(), &MenuCode::pageSettingsChanged, this, [this] {
            if (editor_) editor_->showPageSettings();
            if (advancedWindow_) advancedWindow_->showPageSettings();
        });
    }
    return *menuCode_;
}

Editor& WindowSet::editor() {
    if (!editor_) {
        editor_ = std::make_unique<Editor>(menuCode(), page_);
        connectClose(*editor_);
        connect(editor_.get(), &Editor::nextClicked, this, &WindowSet::editorNext);
        connect(editor_.get(), &Editor::advancedClicked, this, &WindowSet::editorAdvanced);
        connect(editor_.get(), &Editor::exitClicked, this, &WindowSet::UnloadForms);
    }
    return *editor_;
}

AdvancedWindow& WindowSet::advancedWindow() {
    if (!advancedWindow_) {
        advancedWindow_ = std::make_unique<AdvancedWindow>(menuCode(), page_, advanced_);
        connectClose(*advancedWindow_);
        connect(advancedWindow_.get(), &AdvancedWindow::done, this, &WindowSet::advancedDone);
    }
    return *advancedWindow_;
}

BrowseWindow& WindowSet::browseWindow() {
    if (!browseWindow_) {
        browseWindow_ = std::make_unique<BrowseWindow>(menuCode(), fs_, run_);
        connectClose(*browseWindow_);
        connect(browseWindow_.get(), &BrowseWindow::cancelClicked, this, &WindowSet::browseCancel);
        connect(browseWindow_.get(), &BrowseWindow::createClicked, this, &WindowSet::CreateFiles);
        connect(browseWindow_.get(), &BrowseWindow::repeatSwitched, this, [this] {
            if (reportWindow_) reportWindow_->showPanel();
        });
        connect(browseWindow_.get(), &BrowseWindow::alertDismissed, this, [this] {
            report_.reset();
            reportReset();
        });
    }
    return *browseWindow_;
}

Report& WindowSet::report() {
    if (!reportWindow_) {
        reportWindow_ =
            std::make_unique<Report>(menuCode(), report_, panel_, run_, menuCode().countdown());
        connectClose(*reportWindow_);
        connect(reportWindow_.get(), &Report::saveReportClicked, this,
                &WindowSet::reportSaveReport);
        connect(reportWindow_.get(), &Report::closeClicked, this, [this] {
            reportClose();
            menuCode().countdown().Close();
        });
    }
    return *reportWindow_;
}

SaveLog& WindowSet::saveLog() {
    if (!saveLog_) {
        saveLog_ =
            std::make_unique<SaveLog>(menuCode(), fs_, prompter_, report_, menuCode().timer());
        connectClose(*saveLog_);
        connect(saveLog_.get(), &SaveLog::cancelClicked, this, &WindowSet::saveLogCancel);
        connect(saveLog_.get(), &SaveLog::logWritten, this, [this] {
            saveLogWritten();
            report_.reset();
            reportReset();
        });
    }
    return *saveLog_;
}

void WindowSet::start() {
    editor().show();
}

void WindowSet::editorNext() {
    takePosition(browseWindow(), editor());
    browseWindow().show();
    editor().hide();
}

void WindowSet::editorAdvanced() {
    takePosition(advancedWindow(), editor());
    advancedWindow().show();
    editor().hide();
    advanced_.takeSnapshot(page_);
}

void WindowSet::advancedDone() {
    advancedWindow().hide();
    takePosition(editor(), advancedWindow());
    editor().show();
}

void WindowSet::browseCancel() {
    browseWindow().hide();
    takePosition(editor(), browseWindow());
    editor().show();
}

void WindowSet::runSucceeded() {
    browseWindow().hide();
    takePosition(report(), browseWindow());
    report().show();
    // Windows never made have nothing to hide.
    hideIfMade(advancedWindow_);
    hideIfMade(browseWindow_);
    hideIfMade(editor_);
    hideIfMade(saveLog_);
}

void WindowSet::reportClose() {
    report().hide();
    report_.reset();
    reportReset();
    browseWindow().hide();
    takePosition(editor(), report());
    editor().show();
}

void WindowSet::reportSaveReport() {
    report().hide();
    takePosition(saveLog(), report());
    saveLog().show();
}

void WindowSet::saveLogCancel() {
    saveLog().hide();
    takePosition(report(), saveLog());
    report().show();
}

void WindowSet::saveLogWritten() {
    saveLog().hide();
    takePosition(editor(), saveLog());
    editor().show();
}

void WindowSet::UnloadForms() {
    if (shuttingDown_) return;
    // The windows the run reports to stay until it has ended, after its current page.
    if (windowRun_->running()) {
        windowRun_->closeWhenDone();
        return;
    }
    shuttingDown_ = true;
    const auto close = [this](QWidget* window) {
        if (!window) return;
        window->hide();
        emit windowClosed(window->objectName());
    };
    close(editor_.get());
    close(browseWindow_.get());
    close(reportWindow_.get());
    close(saveLog_.get());
    close(advancedWindow_.get());
    if (menuCode_) {
        menuCode_->Timer1().stop();
        emit windowClosed(menuCode_->objectName());
    }
    // The shutdown may have started inside a window's own event handler (a click on Exit, a
    // close box), so the windows are destroyed once that handler has returned.
    QTimer::singleShot(0, this, &WindowSet::release);
}

void WindowSet::CreateFiles() {
    windowRun_->CreateFiles();
}

void WindowSet::reportReset() {
    if (reportWindow_) reportWindow_->showReport();
}

void WindowSet::countdownChanged() {
    if (browseWindow_) browseWindow_->showRunSettings();
    if (reportWindow_) reportWindow_->showPanel();
}

void WindowSet::release() {
    browseWindow_.reset();
    editor_.reset();
    reportWindow_.reset();
    saveLog_.reset();
    advancedWindow_.reset();
    menuCode_.reset();
    emit finished();
}

} // namespace brevlane
