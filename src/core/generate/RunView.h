#pragma once

#include "core/generate/RunEvents.h"
#include "core/platform/Failure.h"

#include <cstdint>
#include <string>

namespace brevlane {

class RunReport;

enum class RunNote { Start, End };

// What a run shows on the screen. The desktop windows implement it; the command line and the
// tests have their own. Calls come in the order the run makes its effects.
class RunView {
public:
    virtual ~RunView() = default;

    // Validates and arms the repeat interval before a repeating run; 0 lets the run go on.
    virtual std::int16_t checkRunTime() = 0;
    // The folder the user has open as the run's start folder.
    virtual std::string openFolder() = 0;
    // "Generating pages, please wait..." (Start) or the idle note (End).
    virtual void showNote(RunNote note) = 0;
    // A folder's line has just been added to the report; its page comes next.
    virtual void folderVisited(const std::string& folder, const RunReport& report) = 0;
    // A page failed in a way the user must act on; `failure` names the page and the kind.
    virtual void showAlert(RunAlert alert, const Failure& failure) = 0;
    // A page could not be written for a reason the run does not stop for (a full disk, ...).
    virtual void pageNotWritten(const Failure& failure) = 0;
    // A modal message with one OK button.
    virtual void showMessage(const std::string& text) = 0;

    // After a successful run, in this order: the log name is preset, the Create window hides,
    // the note returns to idle, and the report is shown.
    virtual void setLogFileName(const std::string& name) = 0;
    virtual void hideCreateWindow() = 0;
    virtual void showReport(const RunReport& report) = 0;
};

} // namespace brevlane
