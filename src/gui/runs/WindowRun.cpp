#include "gui/runs/WindowRun.h"

#include "core/project/Prompter.h"
#include "core/run/Run.h"
#include "gui/runs/BrowseWindow.h"
#include "gui/runs/Report.h"
#include "gui/runs/SaveLog.h"
#include "gui/shell/MenuCode.h"
#include "gui/shell/WindowSet.h"

#include <QPointer>
#include <new>

namespace brevlane {

namespace {
constexpr std::size_t namedFailures = 5;
}

// The walk's events, told on the walk's thread, handed to the driver on the windows' thread.
// Calls queued to one object from one thread arrive in the order they were made, and the
// walk's end is queued after its last event.
class WindowRun::QueuedEvents final : public RunEvents {
public:
    explicit QueuedEvents(WindowRun& run) : run_(&run) {}

    void folderVisited(const std::string& folder) override {
        post([folder](RunDriver& driver) { driver.folderVisited(folder); });
    }
    void pageNotWritten(const Failure& failure) override {
        post([failure](RunDriver& driver) { driver.pageNotWritten(failure); });
    }
    void runStopped(RunAlert alert, const Failure& failure) override {
        post([alert, failure](RunDriver& driver) { driver.runStopped(alert, failure); });
    }
    void runRefused(const std::string& message) override {
        post([message](RunDriver& driver) { driver.runRefused(message); });
    }

private:
    template <typename Call> void post(Call call) {
        QMetaObject::invokeMethod(
            run_.data(),
            [run = run_, call] {
                if (run && run->driver_) call(*run->driver_);
            },
            Qt::QueuedConnection);
    }

    QPointer<WindowRun> run_;
};

WindowRun::WindowRun(WindowSet& windows) : windows_(windows) {}

WindowRun::~WindowRun() {
    cancel_ = true;
    if (walk_.joinable()) walk_.join();
}

void WindowRun::CreateFiles() {
    if (running_ || windows_.shuttingDown()) return;
    running_ = true;
    notWritten_.clear();
    closeRequested_ = false;
    cancel_ = false;
    driver_ = std::make_unique<RunDriver>(RunDriver::Parts{.fs = windows_.fileSystem(),
                                                           .clock = clock_,
                                                           .inputs = *this,
                                                           .events = *this,
                                                           .timer = windows_.menuCode().timer(),
                                                           .page = windows_.page(),
                                                           .run = windows_.run(),
                                                           .report = windows_.runReport()});
    const std::optional<RunSettings> settings = driver_->begin();
    if (!settings) {
        driver_.reset();
        guard_.reset();
        running_ = false;
        return;
    }
    try {
        events_ = std::make_unique<QueuedEvents>(*this);
        startWalk(*settings);
    } catch (const std::exception&) {
        // No thread to run it on: the run ends before its first page, and the windows with it.
        walkEnded(std::nullopt, "The run could not start: the system gives no thread for it.");
    }
}

void WindowRun::startWalk(const RunSettings& settings) {
    // The walk gets its own copies: the records the windows edit are never read from there.
    walk_ = std::thread([this, page = windows_.page(), run = settings, jobs = driver_->jobs(),
                         &fs = windows_.fileSystem(), events = events_.get()] {
        std::optional<RunOutcome> outcome;
        std::string error;
        try {
            outcome = Run(fs, clock_, page, run, jobs).execute(*events, &cancel_);
        } catch (const std::bad_alloc&) {
            error = "Not enough memory to go on: the run stopped. Every page it wrote is whole.";
        } catch (const std::exception& thrown) {
            error = std::string("The run stopped: ") + thrown.what();
        } catch (...) {
            error = "The run stopped on an error it could not name.";
        }
        QMetaObject::invokeMethod(
            this, [this, outcome, error] { walkEnded(outcome, error); }, Qt::QueuedConnection);
    });
}

void WindowRun::closeWhenDone() {
    closeRequested_ = true;
    cancel_ = true;
}

void WindowRun::walkEnded(std::optional<RunOutcome> outcome, const std::string& error) {
    if (walk_.joinable()) walk_.join();
    driver_->finish(outcome.value_or(RunOutcome::Cancelled));
    driver_.reset();
    events_.reset();
    if (guard_) closeRequested_ = closeRequested_ || guard_->closeRequested();
    guard_.reset();
    running_ = false;
    if (!windows_.shuttingDown()) {
        windows_.browseWindow().showRunSettings();
        windows_.report().showReport();
        if (!error.empty()) windows_.prompter().showMessage(error);
        tellPagesNotWritten();
        // A close asked for during the run closes the program now that the run is over.
        if (closeRequested_) windows_.UnloadForms();
    }
}

bool WindowRun::checkRunTime() {
    return windows_.menuCode().countdown().CheckRunTime() == 0;
}

std::string WindowRun::openFolder() {
    return windows_.browseWindow().openFolder();
}

void WindowRun::showRunNote(bool running) {
    windows_.report().showRunNote(running);
    windows_.browseWindow().showRunNote(running);
}

void WindowRun::runRefused(const std::string& message) {
    // A walk refused before its first page (an unreadable ignore file) had its note shown.
    showRunNote(false);
    windows_.prompter().showMessage(message);
}

void WindowRun::runStarted() {
    // From here on, the windows take no input until the run is over; a close box pressed
    // meanwhile ends the run after its current page.
    if (!guard_) guard_.emplace([this] { closeWhenDone(); });
    showRunNote(true);
}

void WindowRun::folderVisited(const std::string&) {}

void WindowRun::pageNotWritten(const Failure& failure) {
    notWritten_.push_back(failure);
}

void WindowRun::runStopped(RunAlert alert, const Failure& failure) {
    showRunNote(false);
    windows_.browseWindow().showAlert(alert, failure.path);
}

void WindowRun::runSucceeded(const RunReport&, const std::string& logName) {
    // The log is offered under the run's time; the report takes the Create window's place.
    windows_.saveLog().setFileName(logName);
    windows_.browseWindow().hide();
    showRunNote(false);
    windows_.report().showReport();
    windows_.runSucceeded();
}

void WindowRun::runCancelled() {
    showRunNote(false);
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
