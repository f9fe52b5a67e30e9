#include "gui/shell/Editor.h"

#include "core/settings/PageSettings.h"
#include "gui/shell/AppIcon.h"
#include "gui/shell/TemplateText.h"
#include "gui/shell/Twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace brevlane {

namespace {

template <typename Widget> Widget* place(Widget* widget, const char* name, QRect twips) {
    widget->setObjectName(name);
    widget->setGeometry(twips);
    return widget;
}

// The colour the window system gives the empty background of a workspace; Qt has no role for
// it, and Dark is the nearest grey of every style.
QColor workspaceColour(const QPalette& palette) {
    return palette.color(QPalette::Dark);
}

QPlainTextEdit* templateBox(QWidget* parent, const char* name, const char* accessibleName,
                            QRect twips) {
    auto* box = place(new QPlainTextEdit(parent), name, twips);
    box->setAccessibleName(accessibleName);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setTabChangesFocus(true);
    return box;
}

// Binds a template box to its field: an edit by the user is an edit of the field.
void bindTemplate(QPlainTextEdit* box, std::string& field) {
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, &field] {
        field = templateFromEdit(box->document()->toRawText(), field);
    });
}

void bindSwitch(QCheckBox* box, bool& field) {
    QObject::connect(box, &QCheckBox::stateChanged, box,
                     [&field](int state) { field = state == Qt::Checked; });
}

QFrame* line(QWidget* parent, const char* name, QRect pixels, const QColor& colour) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setGeometry(pixels);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    return frame;
}

} // namespace

Editor::Editor(MenuCode& menuCode, PageSettings& page)
    : WizardWindow(menuCode, "Editor", "Brevlane", QSize(7095, 4590)), page_(page) {
    QWidget* area = client();

    auto* picture = place(new QLabel(area), "Picture1", twipRect(120, 120, 6855, 495));
    picture->setAccessibleName("Brevlane");
    picture->setPixmap(bannerPixmap(picture->size(), devicePixelRatioF()));

    auto* shape = place(new QFrame(area), "Shape1", twipRect(120, 720, 4935, 3615));
    shape->setAutoFillBackground(true);
    QPalette grey = shape->palette();
    grey.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    shape->setPalette(grey);

    auto* label2 =
        place(new QLabel("Customize your page", area), "Label2", twipRect(240, 840, 4695, 375));
    label2->setAutoFillBackground(true);
    // The start template covers the label's lower part; its caption sits at the top.
    label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette workspace = label2->palette();
    workspace.setColor(QPalette::Window, workspaceColour(workspace));
    workspace.setColor(QPalette::WindowText, workspace.color(QPalette::HighlightedText));
    label2->setPalette(workspace);

    htmlStart_ =
        templateBox(area, "htmlStart", "Page start template", twipRect(240, 1080, 4695, 1335));

    auto* text1 = place(new QLineEdit("ASP or HTML code will be generated here", area), "Text1",
                        twipRect(240, 2445, 4695, 285));
    text1->setAccessibleName("Generated rows");
    text1->setReadOnly(true);
    QPalette locked = text1->palette();
    locked.setColor(QPalette::Text, workspaceColour(locked));
    text1->setPalette(locked);

    htmlEnd_ = templateBox(area, "htmlEnd", "Page end template", twipRect(240, 2760, 4695, 1335));

    // Line1-Line4 draw a box from 5280,720 to 6960,3120.
    const QColor lineColour = palette().color(QPalette::Mid);
    const QRect box = twipRect(5280, 720, 6960 - 5280, 3120 - 720);
    line(area, "Line1", QRect(box.left(), box.top(), box.width(), 1), lineColour);
    line(area, "Line2", QRect(box.right(), box.top(), 1, box.height()), lineColour);
    line(area, "Line3", QRect(box.left(), box.bottom(), box.width(), 1), lineColour);
    line(area, "Line4", QRect(box.left(), box.top(), 1, box.height()), lineColour);

    place(new QLabel("Columns to show", area), "Label3", twipRect(5400, 840, 1455, 255));
    auto* cFileName =
        place(new QCheckBox("File Na&me", area), "cFileName", twipRect(5400, 1200, 1455, 315));
    cFileName->setTristate(true);
    cFileName->setCheckState(Qt::PartiallyChecked);
    cFileName->setEnabled(false);
    cFileSize_ =
        place(new QCheckBox("File &Size", area), "cFileSize", twipRect(5400, 1680, 1455, 315));
    cDateFileCreated_ = place(new QCheckBox("&Date Created", area), "cDateFileCreated",
                              twipRect(5400, 2160, 1455, 315));

    auto* advanced =
        place(new QPushButton("&Advanced", area), "Advanced", twipRect(5400, 2640, 1455, 375));
    auto* next = place(new QPushButton("&Next", area), "Next", twipRect(5400, 3240, 1455, 375));
    auto* exit = place(new QPushButton("E&xit", area), "Exit", twipRect(5400, 3840, 1455, 375));
    connect(advanced, &QPushButton::clicked, this, &Editor::advancedClicked);
    connect(next, &QPushButton::clicked, this, &Editor::nextClicked);
    connect(exit, &QPushButton::clicked, this, &Editor::exitClicked);

    showPageSettings();
    bindTemplate(htmlStart_, page_.htmlStart);
    bindTemplate(htmlEnd_, page_.htmlEnd);
    bindSwitch(cFileSize_, page_.cFileSize);
    bindSwitch(cDateFileCreated_, page_.cDateFileCreated);
}

void Editor::showPageSettings() {
    const QSignalBlocker b1(htmlStart_), b2(htmlEnd_), b3(cFileSize_), b4(cDateFileCreated_);
    htmlStart_->setPlainText(templateForDisplay(page_.htmlStart));
    htmlEnd_->setPlainText(templateForDisplay(page_.htmlEnd));
    cFileSize_->setChecked(page_.cFileSize);
    cDateFileCreated_->setChecked(page_.cDateFileCreated);
}

} // namespace brevlane
