#include "gui/settings/AdvancedWindow.h"

#include "core/settings/AdvancedEdits.h"
#include "core/settings/PageSettings.h"
#include "gui/shell/Twips.h"
#include "gui/widgets/EscapeKey.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace brevlane {

namespace {

// Left column: caption, fixed text, attribute box, fixed text; rows 330 twips apart, with the
// rule between the folder block and the file block.
constexpr int rowPitch = 330;
constexpr int firstRowTop = 90;
constexpr int ruleGap = 150;
constexpr int captionLeft = 120, captionWidth = 540;
constexpr int openLeft = 660, openWidth = 600;
constexpr int textLeft = 1320, textWidth = 2460;
constexpr int closeLeft = 3840, closeWidth = 780;
constexpr int rowHeight = 285;
constexpr int columnRule = 4740;
constexpr int rightLeft = 4860, rightWidth = 2115;

int rowTop(int row) {
    return firstRowTop + (row - 1) * rowPitch + (row > 6 ? ruleGap : 0);
}

QString fromBytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toBytes(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A read-only, greyed box that shows where an attribute text goes in a row.
void fixedText(QWidget* parent, const char* text, int left, int width, int row) {
    auto* box = new QLineEdit(text, parent);
    box->setGeometry(twipRect(left, rowTop(row), width, rowHeight));
    box->setReadOnly(true);
    box->setEnabled(false);
}

QLabel* label(QWidget* parent, const char* text, QRect twips) {
    auto* caption = new QLabel(text, parent);
    caption->setGeometry(twips);
    return caption;
}

QFrame* rule(QWidget* parent, QFrame::Shape shape, QRect twips) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(shape);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(twips);
    return frame;
}

} // namespace

AdvancedWindow::AdvancedWindow(MenuCode& menuCode, PageSettings& page, AdvancedEdits& edits)
    : WizardWindow(menuCode, "AdvancedWindow", "Advanced", QSize(7095, 4560)), page_(page),
      edits_(edits) {
    QWidget* area = client();

    struct Row {
        int row;
        const char* caption;
        const char* open;
        const char* name;
        const char* accessibleName;
        std::string PageSettings::*field;
        const char* close;
    };
    const Row rows[] = {
        {2, nullptr, "<tr", "FolderRow", "Folder row attributes", &PageSettings::FolderRow, ">"},
        {3, "Name", "<td", "td1", "Folder name cell attributes", &PageSettings::td1, "></td>"},
        {4, "Size", "<td", "td2", "Folder size cell attributes", &PageSettings::td2, "></td>"},
        {5, "Date", "<td", "td3", "Folder date cell attributes", &PageSettings::td3, "></td>"},
        {6, nullptr, "</tr>", "splitText", "Split text", &PageSettings::splitText, nullptr},
        {8, nullptr, "<tr", "FileRow", "File row attributes", &PageSettings::FileRow, ">"},
        {9, "Name", "<td", "td4", "File name cell attributes", &PageSettings::td4, "></td>"},
        {10, "Size", "<td", "td5", "File size cell attributes", &PageSettings::td5, "></td>"},
        {11, "Date", "<td", "td6", "File date cell attributes", &PageSettings::td6, "></td>"},
    };
    const int blockWidth = closeLeft + closeWidth - captionLeft;
    label(area, "Folder row attributes if enabled",
          twipRect(captionLeft, rowTop(1), blockWidth, rowHeight));
    label(area, "File row attributes if enabled",
          twipRect(captionLeft, rowTop(7), blockWidth, rowHeight));
    for (const Row& row : rows) {
        if (row.caption)
            label(area, row.caption,
                  twipRect(captionLeft, rowTop(row.row), captionWidth, rowHeight));
        fixedText(area, row.open, openLeft, openWidth, row.row);
        auto* box = new QLineEdit(area);
        box->setObjectName(row.name);
        box->setAccessibleName(row.accessibleName);
        box->setGeometry(twipRect(textLeft, rowTop(row.row), textWidth, rowHeight));
        std::string* field = &(page_.*row.field);
        // Every change of the text, typed or set through the accessibility interface (voice
        // control, automation); the window fills its boxes with their signals blocked.
        connect(box, &QLineEdit::textChanged, this,
                [field](const QString& text) { *field = toBytes(text); });
        texts_.emplace_back(box, field);
        if (row.close) fixedText(area, row.close, closeLeft, closeWidth, row.row);
    }
    fixedText(area, "</tr>", openLeft, openWidth, 12);
    rule(area, QFrame::HLine, twipRect(captionLeft, rowTop(7) - 150, blockWidth, 60));
    rule(area, QFrame::VLine, twipRect(columnRule, 90, 60, 4380));

    label(area, "File types to list", twipRect(rightLeft, 90, rightWidth, 255));
    fileAdd_ = new QLineEdit(area);
    fileAdd_->setObjectName("FileAdd");
    fileAdd_->setAccessibleName("File type to add");
    fileAdd_->setGeometry(twipRect(rightLeft, 390, rightWidth, rowHeight));
    fileAdd_->installEventFilter(this);
    connect(fileAdd_, &QLineEdit::textChanged, this,
            [this](const QString& text) { edits_.FileAdd = toBytes(text); });
    // Enter in the box adds, as a user typing a type expects.
    connect(fileAdd_, &QLineEdit::returnPressed, this, &AdvancedWindow::add);

    auto* addButton = new QPushButton("&Add", area);
    addButton->setObjectName("Add");
    addButton->setGeometry(twipRect(rightLeft, 735, rightWidth, 345));
    connect(addButton, &QPushButton::clicked, this, &AdvancedWindow::add);

    fileList_ = new QListWidget(area);
    fileList_->setObjectName("FileList");
    fileList_->setAccessibleName("File types to list");
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setGeometry(twipRect(rightLeft, 1140, rightWidth, 2000));

    auto* remove = new QPushButton("&Remove Selected", area);
    remove->setObjectName("Remove");
    remove->setGeometry(twipRect(rightLeft, 3210, rightWidth, 345));
    connect(remove, &QPushButton::clicked, this, &AdvancedWindow::removeSelected);

    rule(area, QFrame::HLine, twipRect(rightLeft, 3660, rightWidth, 60));
    const int buttonWidth = (rightWidth - 75) / 2;
    auto* okButton = new QPushButton("&Ok", area);
    okButton->setObjectName("OKButton");
    okButton->setGeometry(twipRect(rightLeft, 3840, buttonWidth, 375));
    connect(okButton, &QPushButton::clicked, this, &AdvancedWindow::ok);
    auto* cancelButton = new QPushButton("&Cancel", area);
    cancelButton->setObjectName("CancelButton");
    cancelButton->setGeometry(
        twipRect(rightLeft + rightWidth - buttonWidth, 3840, buttonWidth, 375));
    connect(cancelButton, &QPushButton::clicked, this, &AdvancedWindow::cancel);
    pressOnEscape(*this, *cancelButton);

    showPageSettings();
}

void AdvancedWindow::showPageSettings() {
    for (auto& [box, field] : texts_) {
        const QSignalBlocker blocker(box);
        box->setText(fromBytes(*field));
        box->setCursorPosition(0);
    }
    const QSignalBlocker blocker(fileAdd_);
    fileAdd_->setText(fromBytes(edits_.FileAdd));
    showFileList();
}

void AdvancedWindow::showFileList() {
    fileList_->clear();
    for (const std::string& entry : page_.FileList)
        fileList_->addItem(fromBytes(entry));
}

bool AdvancedWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileAdd_ && event->type() == QEvent::MouseButtonPress) {
        edits_.clickFileAdd();
        fileAdd_->clear();
    }
    return WizardWindow::eventFilter(watched, event);
}

void AdvancedWindow::add() {
    if (!edits_.add(page_)) return;
    fileAdd_->setText(fromBytes(edits_.FileAdd));
    fileList_->addItem(fromBytes(page_.FileList.back()));
}

void AdvancedWindow::removeSelected() {
    std::vector<std::size_t> selected;
    for (int row = 0; row < fileList_->count(); ++row)
        if (fileList_->item(row)->isSelected()) selected.push_back(static_cast<std::size_t>(row));
    if (selected.empty()) return;
    removeSelectedFileTypes(page_.FileList, selected);
    showFileList();
}

void AdvancedWindow::ok() {
    edits_.ok(page_);
    emit done();
}

void AdvancedWindow::cancel() {
    edits_.cancel(page_);
    showPageSettings();
    emit done();
}

} // namespace brevlane
