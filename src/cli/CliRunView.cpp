#include "CliRunView.h"

#include "TerminalEscape.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace brevlane {

namespace {

constexpr auto progressDelay = std::chrono::milliseconds(500);
constexpr auto progressInterval = std::chrono::milliseconds(100);

std::size_t terminalWidth() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

std::string failureSentence(const std::string& page, const Failure& failure, const char* advice) {
    std::string sentence = "cannot write " + page + ": " + failure.reason();
    if (!failure.path.empty() && failure.path != page) sentence += " (" + failure.path + ")";
    if (advice != nullptr) sentence += std::string(" \u2014 ") + advice;
    return sentence;
}

} // namespace

CliRunView::CliRunView(OutputStream& messages, std::string startFolder, std::string pageLeaf,
                       bool progress)
    : messages_(messages), startFolder_(std::move(startFolder)), pageLeaf_(std::move(pageLeaf)),
      progress_(progress) {}

void CliRunView::showNote(RunNote note) {
    if (note == RunNote::Start) {
        started_ = std::chrono::steady_clock::now();
        foldersDone_ = 0;
    } else {
        clearProgress();
    }
}

void CliRunView::folderVisited(const std::string& folder, const RunReport&) {
    currentFolder_ = folder;
    if (!progress_) return;
    const auto now = std::chrono::steady_clock::now();
    const long done = foldersDone_++;
    if (now - started_ < progressDelay || (progressShown_ && now - lastShown_ < progressInterval))
        return;
    lastShown_ = now;
    progressShown_ = true;
    // The line is for a terminal only: escaped before it is cut to the width, so that the cut
    // counts what the terminal shows.
    std::string line = std::to_string(done) + " folders done, now " + escapeForTerminal(folder);
    const std::size_t width = terminalWidth();
    if (line.size() >= width) line = line.substr(0, width > 4 ? width - 4 : 0) + "...";
    messages_.writeControl("\r\033[K" + line);
    messages_.flush();
}

void CliRunView::clearProgress() {
    if (!progressShown_) return;
    messages_.writeControl("\r\033[K");
    messages_.flush();
    progressShown_ = false;
}

void CliRunView::showAlert(RunAlert alert, const Failure& failure) {
    clearProgress();
    unwrittenPages_.push_back(pagePath() + ": " + failure.reason());
    stopReason_ = failureSentence(pagePath(), failure,
                                  alert == RunAlert::ReadOnly
                                      ? "make sure read-only attributes are turned off"
                                      : "please check your file name for invalid characters");
}

void CliRunView::pageNotWritten(const Failure& failure) {
    clearProgress();
    unwrittenPages_.push_back(pagePath() + ": " + failure.reason());
    messages_.writeLine("brevlane-cli: warning: " + failureSentence(pagePath(), failure, nullptr));
}

void CliRunView::showMessage(const std::string& text) {
    clearProgress();
    messages_.writeLine("brevlane-cli: " + text);
}

} // namespace brevlane
