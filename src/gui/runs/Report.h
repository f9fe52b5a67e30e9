#pragma once

#include "gui/shell/WizardWindow.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brevlane {

class Countdown;
class RunReport;
struct RunSettings;
struct TimerPanel;

// The report of the latest run, editable before it is saved, and the timer panel of the repeat
// countdown, which shows the countdown's panel record in one of its looks. The panel is there
// exactly while the repeat switch is on.
class Report : public WizardWindow {
    Q_OBJECT
public:
    Report(MenuCode& menuCode, RunReport& report, TimerPanel& panel, const RunSettings& run,
           Countdown& countdown);

    // Shows the report text again after the core replaced it.
    void showReport();
    // Shows the panel record and the repeat switch again.
    void showPanel();
    // Text1, the run note over the countdown display, painted at once.
    void showRunNote(bool shown);

signals:
    void saveReportClicked();
    void closeClicked();

private:
    RunReport& report_;
    TimerPanel& panel_;
    const RunSettings& run_;
    QPlainTextEdit* rptList_;
    QPushButton* saveRpt_;
    QPushButton* rptClose_;
    QGroupBox* timerFrame_;
    QLineEdit* minText_;
    QLineEdit* secText_;
    QLineEdit* setMin_;
    QLineEdit* setSec_;
    QPushButton* timerButton_;
    QPlainTextEdit* text1_;
};

} // namespace brevlane
