#include "runs/WindowRun.h"

#include "generate/RunDriver.h"
#include "project/Prompter.h"
#include "runs/BrowseWindow.h"
#include "runs/Report.h"
#include "runs/SaveLog.h"
#include "shell/MenuCode.h"
#include "shell/WindowSet.h"

namespace brevlane {

namespace {
constexpr std::size_t namedFailures = 5;
}

void WindowRun::CreateFiles() {
    if (running_ || windows_.shuttingDown()) return;
    running_ = true;
    notWritten_.clear();
    closeRequested_ = false;
    RunDriver driver(windows_.fileSystem(), clock_, *this, windows_.menuCode().timer(),
                     windows_.page(), windows_.run(), windows_.runReport());
    driver.CreateFiles();
    if (guard_) closeRequested_ = closeRequested_ || guard_->closeRequested();
    guard_.reset();
    running_ = false;
    if (windows_.shuttingDown()) return;

    windows_.browseWindow().showRunSettings();
    windows_.report().showReport();
    tellPagesNotWritten();
    // A close box pressed during the run closes the program now that the run is over.
    if (closeRequested_) windows_.UnloadForms();
}

std::int16_t WindowRun::checkRunTime() {
    return windows_.menuCode().countdown().CheckRunTime();
}

std::string WindowRun::openFolder() {
    return windows_.browseWindow().openFolder();
}

void WindowRun::showNote(RunNote note) {
    // From the first note on, the run owns the event thread.
    if (note == RunNote::Start && !guard_) guard_.emplace();
    windows_.report().showRunNote(note == RunNote::Start);
    windows_.browseWindow().showNote(note);
}

void WindowRun::folderVisited(const std::string&, const RunReport&) {
    if (guard_) guard_->keepPainting();
}

void WindowRun::showAlert(RunAlert alert, const Failure&) {
    windows_.browseWindow().showAlert(alert);
}

void WindowRun::pageNotWritten(const Failure& failure) {
    notWritten_.push_back(failure);
}

void WindowRun::showMessage(const std::string& text) {
    // The box must take the user's answer: the guard steps aside while it is open.
    if (guard_) {
        closeRequested_ = closeRequested_ || guard_->closeRequested();
        guard_.reset();
    }
    windows_.prompter().showMessage(text);
    if (running_) guard_.emplace();
}

void WindowRun::setLogFileName(const std::string& name) {
    windows_.saveLog().setFileName(name);
}

void WindowRun::hideCreateWindow() {
    windows_.browseWindow().hide();
}

void WindowRun::showReport(const RunReport&) {
    windows_.report().showReport();
    windows_.runSucceeded();
}

void WindowRun::tellPagesNotWritten() {
    if (notWritten_.empty()) return;
    std::string text = std::to_string(notWritten_.size()) +
                       (notWritten_.size() == 1 ? " page" : " pages") +
                       " could not be written; the run went on without them:";
    for (std::size_t i = 0; i < notWritten_.size() && i < namedFailures; ++i)
        text += "\n" + notWritten_[i].path + ": " + notWritten_[i].reason();
    if (notWritten_.size() > namedFailures)
        text += "\nand " + std::to_string(notWritten_.size() - namedFailures) + " more.";
    notWritten_.clear();
    windows_.prompter().showMessage(text);
}

} // namespace brevlane
