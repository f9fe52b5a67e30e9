#include "gui/shell/MenuCode.h"

#include "core/project/Prompter.h"
#include "core/settings/AdvancedEdits.h"

#include <QApplication>

namespace brevlane {

MenuCode::MenuCode(FileSystem& fs, Prompter& prompter, PageSettings& page, AdvancedEdits& advanced,
                   RunSettings& run, TimerPanel& panel, std::function<void()> unloadForms)
    : prompter_(prompter), page_(page), advanced_(advanced),
      commands_(fs, prompter, page, advanced.FileAdd),
      countdown_(timer1Switch_, run, panel, prompter), unloadForms_(std::move(unloadForms)) {
    setObjectName("MenuCode");
    timer1_.setObjectName("Timer1");
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &MenuCode::UpdateTime);
}

void MenuCode::UpdateTime() {
    countdown_.UpdateTime(
        [this] {
            if (createFiles_) createFiles_();
        },
        QApplication::activeModalWidget() == nullptr);
}

void MenuCode::changingPageSettings(void (ProjectCommands::*command)()) {
    const PageSettings pageBefore = page_;
    const std::string fileAddBefore = advanced_.FileAdd;
    (commands_.*command)();
    if (page_ != pageBefore || advanced_.FileAdd != fileAddBefore) emit pageSettingsChanged();
}

void MenuCode::FileNew() {
    changingPageSettings(&ProjectCommands::FileNew);
}

void MenuCode::FileOpen() {
    changingPageSettings(&ProjectCommands::FileOpen);
}

void MenuCode::FileSave() {
    commands_.FileSave();
}

void MenuCode::FileSaveAs() {
    commands_.FileSaveAs();
}

void MenuCode::FileExit() {
    if (prompter_.askOkCancel("Quit Program?")) unloadForms_();
}

void MenuCode::HelpAbout() {
    // The same version as brevlane-cli --version prints.
    prompter_.showMessage("Brevlane " BREVLANE_VERSION);
}

} // namespace brevlane
