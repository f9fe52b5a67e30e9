#include "gui/runs/BrowseWindow.h"

#include "core/settings/RunSettings.h"
#include "gui/runs/WindowText.h"
#include "gui/shell/Twips.h"
#include "gui/widgets/AlertCover.h"
#include "gui/widgets/AlertPanel.h"
#include "gui/widgets/DirectoryList.h"
#include "gui/widgets/EscapeKey.h"
#include "gui/widgets/FolderPicker.h"
#include "gui/widgets/Place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace brevlane {

namespace {

const char* const startNote[] = {
    "A file will be created in ", "each folder, starting in ", "the folder specified ",
    "and ending with the ",       "last subfoler it ",         "contains. If a file with ",
    "the same name exists, ",     "it will be overwritten ",   "when you proceed.",
};

constexpr const char* idleNote =
    "A file will be created in each folder, starting in the folder specified and ending with "
    "the last subfoler it contains. If a file with the same name exists, it will be overwritten "
    "when you proceed.";

constexpr const char* runningNote = "Generating pages, please wait...";

// The colour the window system gives inactive captions; the nearest role of every Qt style.
QColor inactiveCaption(const QPalette& palette) {
    return palette.color(QPalette::Dark);
}

void setBackground(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    box->setPalette(palette);
}

void setTextColour(QPlainTextEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, colour);
    box->setPalette(palette);
}

} // namespace

BrowseWindow::BrowseWindow(MenuCode& menuCode, FileSystem& fs, RunSettings& run)
    : WizardWindow(menuCode, "BrowseWindow", "Create File(s)", QSize(7095, 4590)), run_(run) {
    QWidget* area = client();

    // The list opens the program's current folder.
    const FolderPicker picker = placeFolderPicker(
        area, fs, "Choose the directory containing the files to list", "Folder to list");
    directoryList_ = picker.folders;
    address_ = picker.address;
    placeLabel(area, "Label4", "File name to save", twipRect(120, 3720, 3375, 375));
    fileName_ = place(new QLineEdit(area), "FileName", twipRect(120, 3960, 3375, 285));
    fileName_->setAccessibleName("File name to save");
    placeLabel(area, "Label3", "File extension", twipRect(3600, 3720, 1455, 375));
    codeSelect_ = place(new QComboBox(area), "CodeSelect", twipRect(3600, 3960, 1455, 315));
    codeSelect_->setAccessibleName("File extension");
    codeSelect_->setEditable(false);
    codeSelect_->addItems({"html", "asp"});

    placeLabel(area, "Label5", "Note", twipRect(5160, 120, 1575, 255));
    note1_ = place(new QPlainTextEdit(area), "Note1", twipRect(5160, 360, 1815, 1935));
    note1_->setAccessibleName("Note");
    note1_->setReadOnly(true);
    QStringList lines;
    for (const char* line : startNote)
        lines << line;
    note1_->setPlainText(lines.join('\n'));
    setTextColour(note1_, inactiveCaption(palette()));

    // Its caption "Check1" would be cut off by its width; the label beside it names it.
    createCodeCheck_ =
        place(new QCheckBox(area), "CreateCodeCheck", twipRect(5205, 2460, 255, 255));
    createCodeCheck_->setAccessibleName("Create code every");
    // The box's access key is its label's: Alt+E takes the keyboard to it, Space switches it.
    auto* label6 =
        placeLabel(area, "Label6", "Create code &every:", twipRect(5520, 2480, 1455, 255));
    label6->setBuddy(createCodeCheck_);
    runTime_ = place(new QLineEdit(area), "RunTime", twipRect(5205, 2760, 495, 285));
    runTime_->setAccessibleName("Minutes");
    runTime_->setAlignment(Qt::AlignRight);
    placeLabel(area, "Label7", "Min", twipRect(5760, 2805, 375, 255));
    runTimeSec_ = place(new QLineEdit(area), "RunTimeSec", twipRect(6190, 2760, 375, 285));
    runTimeSec_->setAccessibleName("Seconds");
    runTimeSec_->setAlignment(Qt::AlignRight);
    placeLabel(area, "Label8", "Sec", twipRect(6650, 2805, 375, 255));
    // At start the fields carry the inactive-border colour, not the colour of a later switch-off.
    for (QLineEdit* field : {runTime_, runTimeSec_}) {
        field->setEnabled(false);
        setBackground(field, palette().color(QPalette::Window));
    }

    auto* create =
        place(new QPushButton("C&reate", area), "Create", twipRect(5400, 3360, 1455, 375));
    auto* cancel =
        place(new QPushButton("&Cancel", area), "CancelButton", twipRect(5400, 3960, 1455, 375));
    pressOnEscape(*this, *cancel);

    alert1_ = new AlertPanel("Text2", {"Please check your file ", "name for invalid characters."},
                             "OK1", area);
    alert1_->setObjectName("Alert1");
    alert1_->setPlace(twipRect(5160, 3120, 1935, 1455));
    alert2_ = new AlertPanel("Text3", {"Make sure Read-Only ", "attributes are turned ", "off."},
                             "OK2", area);
    alert2_->setObjectName("Alert2");
    alert2_->setPlace(twipRect(5160, 3120, 1935, 1455));
    alerts_ = new AlertCover({alert1_, alert2_}, {create, cancel}, this);

    // Load: Address shows the folder the list opened.
    run_.Address = directoryList_->path();
    run_.CodeSelect = ListingKind::html();
    showRunSettings();

    // Address shows the folder open in the list at every moment, which is where a run starts:
    // after a double click, Enter or a drive change alike, not one press behind.
    connect(directoryList_, &DirectoryList::folderOpened, this, [this](const std::string& folder) {
        run_.Address = folder;
        address_->setText(shownText(run_.Address));
    });
    // Any change of a text is an edit, also one made by a screen reader; showing the settings
    // blocks these signals.
    connect(fileName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_.FileName = typedBytes(text); });
    connect(codeSelect_, &QComboBox::currentIndexChanged, this, [this](int index) {
        run_.CodeSelect = index == 1 ? ListingKind::asp() : ListingKind::html();
    });
    // Toggled, not clicked: a screen reader toggles the box without a click.
    connect(createCodeCheck_, &QCheckBox::toggled, this, [this](bool checked) {
        run_.CreateCodeCheck = checked;
        showRepeatFields();
        emit repeatSwitched();
    });
    connect(runTime_, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_.RunTime = typedBytes(text); });
    connect(runTimeSec_, &QLineEdit::textChanged, this,
            [this](const QString& text) { run_.RunTimeSec = typedBytes(text); });
    connect(create, &QPushButton::clicked, this, &BrowseWindow::createClicked);
    connect(cancel, &QPushButton::clicked, this, &BrowseWindow::cancelClicked);
    connect(alert1_, &AlertPanel::dismissed, this, &BrowseWindow::alertDismissed);
    connect(alert2_, &AlertPanel::dismissed, this, &BrowseWindow::alertDismissed);
}

void BrowseWindow::showRunSettings() {
    const QSignalBlocker b1(fileName_), b2(codeSelect_), b3(createCodeCheck_), b4(runTime_),
        b5(runTimeSec_);
    address_->setText(shownText(run_.Address));
    fileName_->setText(shownText(run_.FileName));
    codeSelect_->setCurrentIndex(run_.CodeSelect.isStatic() ? 0 : 1);
    runTime_->setText(shownText(run_.RunTime));
    runTimeSec_->setText(shownText(run_.RunTimeSec));
    if (createCodeCheck_->isChecked() != run_.CreateCodeCheck) {
        createCodeCheck_->setChecked(run_.CreateCodeCheck);
        showRepeatFields();
    }
}

void BrowseWindow::showRepeatFields() {
    const bool on = run_.CreateCodeCheck;
    const QColor colour = on ? palette().color(QPalette::Base) : palette().color(QPalette::Button);
    for (QLineEdit* field : {runTime_, runTimeSec_}) {
        field->setEnabled(on);
        setBackground(field, colour);
    }
}

std::string BrowseWindow::openFolder() const {
    return directoryList_->path();
}

void BrowseWindow::showRunNote(bool running) {
    if (running) {
        setTextColour(note1_, QColor(255, 0, 0));
        note1_->setPlainText(runningNote);
    } else {
        setTextColour(note1_, inactiveCaption(palette()));
        note1_->setPlainText(idleNote);
    }
    note1_->repaint();
}

void BrowseWindow::showAlert(RunAlert alert, const std::string& page) {
    alerts_->show(alert == RunAlert::ReadOnly ? *alert2_ : *alert1_, shownText(page));
}

} // namespace brevlane
