#include "gui/runs/SaveLog.h"

#include "core/run/RunReport.h"
#include "core/project/Prompter.h"
#include "core/repeat/LogFile.h"
#include "core/repeat/Timer.h"
#include "gui/runs/WindowText.h"
#include "gui/shell/Twips.h"
#include "gui/widgets/AlertCover.h"
#include "gui/widgets/AlertPanel.h"
#include "gui/widgets/DirectoryList.h"
#include "gui/widgets/EscapeKey.h"
#include "gui/widgets/FolderPicker.h"
#include "gui/widgets/Place.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace brevlane {

SaveLog::SaveLog(MenuCode& menuCode, FileSystem& fs, Prompter& prompter, const RunReport& report,
                 Timer& timer1)
    : WizardWindow(menuCode, "SaveLog", "Save Log File", QSize(7095, 4590)), fs_(fs),
      prompter_(prompter), report_(report), timer1_(timer1) {
    QWidget* area = client();

    // The list opens the program's current folder.
    const FolderPicker picker = placeFolderPicker(
        area, fs, "Choose the directory to save your log file", "Folder for the log");
    directoryList_ = picker.folders;
    addressBox_ = picker.address;
    placeLabel(area, "Label4", "File name to save", twipRect(120, 3720, 4815, 375));
    fileName_ = place(new QLineEdit(area), "FileName", twipRect(120, 3960, 4935, 285));
    fileName_->setAccessibleName("Log file name");
    auto* ok = place(new QPushButton("&OK", area), "OKButton", twipRect(5400, 3360, 1455, 375));
    auto* cancel =
        place(new QPushButton("&Cancel", area), "CancelButton", twipRect(5400, 3960, 1455, 375));
    pressOnEscape(*this, *cancel);

    alert3_ = new AlertPanel("Text2", {"Please check your file ", "name for invalid characters."},
                             "OK1", area);
    alert3_->setObjectName("Alert3");
    alert3_->setPlace(twipRect(5160, 3120, 1935, 1455));
    alert4_ = new AlertPanel("Text3", {"Make sure Read-Only ", "attributes are turned ", "off."},
                             "OK2", area);
    alert4_->setObjectName("Alert4");
    alert4_->setPlace(twipRect(5160, 3120, 1935, 1455));
    alerts_ = new AlertCover({alert3_, alert4_}, {ok, cancel}, this);

    // Load: Address shows the folder the list opened.
    address_ = directoryList_->path();
    addressBox_->setText(shownText(address_));

    // Address, and so the log's folder, is the folder open in the list at every moment.
    connect(directoryList_, &DirectoryList::folderOpened, this, [this](const std::string& folder) {
        address_ = folder;
        addressBox_->setText(shownText(address_));
    });
    connect(ok, &QPushButton::clicked, this, &SaveLog::save);
    // Enter in the name saves, as it would in a save dialog; not while an alert covers OK.
    connect(fileName_, &QLineEdit::returnPressed, ok, [ok] {
        if (ok->isVisible()) ok->click();
    });
    connect(cancel, &QPushButton::clicked, this, &SaveLog::cancelClicked);
}

void SaveLog::setFileName(const std::string& name) {
    fileName_->setText(shownText(name));
}

void SaveLog::save() {
    const auto saved = saveLogFile(fs_, address_, typedBytes(fileName_->text()), report_.text());
    if (saved) {
        emit logWritten();
        return;
    }
    switch (saved.error().kind) {
    case FailureKind::BadFileName:
    case FailureKind::PathNotFound:
        alerts_->show(*alert3_, shownText(saved.error().path));
        timer1_.setOn(false);
        break;
    case FailureKind::PermissionDenied:
        alerts_->show(*alert4_, shownText(saved.error().path));
        timer1_.setOn(false);
        break;
    case FailureKind::Other:
        // A full disk or a failing device must not pass for a saved log.
        prompter_.showMessage("The log file could not be written: " + saved.error().reason() + ".");
        break;
    }
}

} // namespace brevlane
