#include "cli/CliRunView.h"

#include "cli/TerminalEscape.h"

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

bool isReading(const Failure& failure) {
    return failure.step == FailedStep::ReadFolder || failure.step == FailedStep::ReadEntry;
}

// What failed, on which path, and why: "cannot read the folder /site/a/: permission denied".
std::string whatFailed(const std::string& page, const Failure& failure) {
    if (failure.step == FailedStep::ReadFolder)
        return "cannot read the folder " + failure.path + ": " + failure.reason();
    if (failure.step == FailedStep::ReadEntry)
        return "cannot read " + failure.path + ": " + failure.reason();
    std::string text = "cannot write " + page + ": " + failure.reason();
    if (!failure.path.empty() && failure.path != page) text += " (" + failure.path + ")";
    return text;
}

// The sentence for a failed page: what failed first, then the page it cost when that was a
// read, then the desktop program's advice when there is one.
std::string failureSentence(const std::string& page, const Failure& failure, const char* advice) {
    std::string sentence = whatFailed(page, failure);
    if (isReading(failure)) sentence += ", so " + page + " was not written";
    if (advice != nullptr) sentence += std::string(" \u2014 ") + advice;
    return sentence;
}

// The line of a page under "Pages not written:"; a file of the folder other than its page (its
// listing) is named as on stderr.
std::string unwrittenLine(const std::string& page, const Failure& failure) {
    if (isReading(failure)) return page + ": " + whatFailed(page, failure);
    std::string line = page + ": " + failure.reason();
    if (!failure.path.empty() && failure.path != page) line += " (" + failure.path + ")";
    return line;
}

} // namespace

CliRunView::CliRunView(OutputStream& messages, std::string startFolder, std::string pageLeaf,
                       bool progress)
    : messages_(messages), startFolder_(std::move(startFolder)), pageLeaf_(std::move(pageLeaf)),
      progress_(progress) {}

void CliRunView::runStarted() {
    started_ = std::chrono::steady_clock::now();
    foldersDone_ = 0;
}

void CliRunView::folderVisited(const std::string& folder) {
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

void CliRunView::runStopped(RunAlert alert, const Failure& failure) {
    clearProgress();
    // Before the walk reached a folder (a refused base name), the failure names the page.
    const std::string page = currentFolder_.empty() ? failure.path : pagePath();
    unwrittenPages_.push_back(unwrittenLine(page, failure));
    stopReason_ = failureSentence(page, failure,
                                  alert == RunAlert::ReadOnly
                                      ? "make sure read-only attributes are turned off"
                                      : "please check your file name for invalid characters");
}

void CliRunView::pageNotWritten(const Failure& failure) {
    clearProgress();
    unwrittenPages_.push_back(unwrittenLine(pagePath(), failure));
    messages_.writeLine("brevlane-cli: warning: " + failureSentence(pagePath(), failure, nullptr));
}

void CliRunView::folderNotPaged(const std::string& folder, const Failure& failure) {
    clearProgress();
    const std::string page = folder + pageLeaf_;
    unwrittenPages_.push_back(unwrittenLine(page, failure));
    messages_.writeLine("brevlane-cli: warning: " + failureSentence(page, failure, nullptr));
}

void CliRunView::entryUnreadable(const Failure& failure) {
    clearProgress();
    ++unreadEntries_;
    messages_.writeLine("brevlane-cli: warning: " + whatFailed({}, failure) +
                        ", so it is listed without a size or a date");
}

void CliRunView::staleFileFound(const std::string& path, bool removed) {
    clearProgress();
    stalePages_.push_back(removed ? path + " (removed)" : path);
    messages_.writeLine(removed ? "brevlane-cli: removed " + path +
                                      ", written before its folder was left out"
                                : "brevlane-cli: warning: " + path +
                                      " is still online, though its folder is hidden or "
                                      "excluded now; --remove-stale removes it");
}

void CliRunView::runRefused(const std::string& message) {
    clearProgress();
    messages_.writeLine("brevlane-cli: " + message);
}

} // namespace brevlane
