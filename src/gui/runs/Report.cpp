#include "gui/runs/Report.h"

#include "core/run/RunReport.h"
#include "core/repeat/Countdown.h"
#include "core/repeat/TimerPanel.h"
#include "core/settings/RunSettings.h"
#include "gui/runs/WindowText.h"
#include "gui/shell/TemplateText.h"
#include "gui/shell/Twips.h"
#include "gui/widgets/Place.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace brevlane {

namespace {

QLineEdit* field(QWidget* parent, const char* name, const char* accessibleName, QRect twips) {
    auto* box = place(new QLineEdit(parent), name, twips);
    box->setAccessibleName(accessibleName);
    return box;
}

// "Start" and "Stop" with their access key T, the first letter left free by "Save Report".
QString withAccessKey(std::string_view caption) {
    QString text = QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
    return text.insert(1, QLatin1Char('&'));
}

QColor colourOf(PanelColour colour, const QPalette& palette) {
    return colour == PanelColour::WindowBackground ? palette.color(QPalette::Base)
                                                   : palette.color(QPalette::Window);
}

void setBackground(QLineEdit* box, const QColor& colour) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    box->setPalette(palette);
}

} // namespace

Report::Report(MenuCode& menuCode, RunReport& report, TimerPanel& panel, const RunSettings& run,
               Countdown& countdown)
    : WizardWindow(menuCode, "Report", "File Report", QSize(7095, 4590)), report_(report),
      panel_(panel), run_(run) {
    QWidget* area = client();

    rptList_ = place(new QPlainTextEdit(area), "RptList", twipRect(120, 120, 4935, 4215));
    rptList_->setAccessibleName("Run report");
    rptList_->setLineWrapMode(QPlainTextEdit::NoWrap);
    rptList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rptList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rptList_->setTabChangesFocus(true);
    saveRpt_ =
        place(new QPushButton("&Save Report", area), "SaveRpt", twipRect(5400, 3240, 1455, 375));
    rptClose_ = place(new QPushButton("&Close", area), "RptClose", twipRect(5400, 3840, 1455, 375));

    timerFrame_ = place(new QGroupBox("Timer", area), "TimerFrame", twipRect(5160, 0, 1815, 3135));
    QWidget* frame = timerFrame_;
    placeLabel(frame, "Label1", "Time before next run:", twipRect(120, 240, 1575, 255));
    minText_ = field(frame, "MinText", "Minutes left", twipRect(120, 480, 855, 285));
    placeLabel(frame, "Label2", "Minutes", twipRect(1050, 540, 615, 255));
    secText_ = field(frame, "SecText", "Seconds left", twipRect(120, 840, 855, 285));
    placeLabel(frame, "Label3", "Seconds", twipRect(1050, 900, 735, 255));
    placeLabel(frame, "Label4", "Set new time", twipRect(120, 1440, 1455, 255));
    setMin_ = field(frame, "SetMin", "Set minutes", twipRect(120, 1680, 855, 285));
    placeLabel(frame, "Label6", "Minutes", twipRect(1050, 1740, 615, 255));
    setSec_ = field(frame, "SetSec", "Set seconds", twipRect(120, 2040, 855, 285));
    placeLabel(frame, "Label5", "Seconds", twipRect(1050, 2100, 735, 255));
    timerButton_ =
        place(new QPushButton("Start", frame), "TimerButton", twipRect(240, 2640, 1455, 375));
    minText_->setEnabled(false);
    secText_->setEnabled(false);

    text1_ = place(new QPlainTextEdit(frame), "Text1", twipRect(120, 240, 1575, 2175));
    text1_->setAccessibleName("Run note");
    text1_->setReadOnly(true);
    QPalette red = text1_->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    text1_->setPalette(red);
    text1_->hide();

    showReport();
    showPanel();

    connect(rptList_, &QPlainTextEdit::textChanged, this, [this] {
        report_.setText(templateFromEdit(rptList_->document()->toRawText(), report_.text()));
    });
    connect(setMin_, &QLineEdit::textChanged, this,
            [this](const QString& text) { panel_.SetMin = typedBytes(text); });
    connect(setSec_, &QLineEdit::textChanged, this,
            [this](const QString& text) { panel_.SetSec = typedBytes(text); });
    connect(timerButton_, &QPushButton::clicked, this,
            [&countdown] { countdown.TimerButtonClicked(); });
    connect(saveRpt_, &QPushButton::clicked, this, &Report::saveReportClicked);
    connect(rptClose_, &QPushButton::clicked, this, &Report::closeClicked);
}

void Report::showReport() {
    const QSignalBlocker blocker(rptList_);
    rptList_->setPlainText(templateForDisplay(report_.text()));
}

void Report::showPanel() {
    const QSignalBlocker b1(setMin_), b2(setSec_);
    minText_->setText(shownText(panel_.MinText));
    secText_->setText(shownText(panel_.SecText));
    setMin_->setText(shownText(panel_.SetMin));
    setSec_->setText(shownText(panel_.SetSec));

    const PanelStyle style = panelStyle(panel_.look);
    timerButton_->setText(withAccessKey(style.timerButtonCaption));
    saveRpt_->setEnabled(style.reportButtonsEnabled);
    rptClose_->setEnabled(style.reportButtonsEnabled);
    setMin_->setEnabled(style.setFieldsEnabled);
    setSec_->setEnabled(style.setFieldsEnabled);
    const QPalette& colours = palette();
    setBackground(setMin_, colourOf(style.setFieldsBackground, colours));
    setBackground(setSec_, colourOf(style.setFieldsBackground, colours));
    setBackground(minText_, colourOf(style.displayBackground, colours));
    setBackground(secText_, colourOf(style.displayBackground, colours));

    timerFrame_->setVisible(run_.CreateCodeCheck);
}

void Report::showRunNote(bool shown) {
    if (shown) text1_->setPlainText("Generating pages, please wait...");
    text1_->setVisible(shown);
    if (shown) text1_->repaint();
}

} // namespace brevlane
