#include "CliRunView.h"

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

CliRunView::CliRunView(std::string startFolder, std::string pageLeaf, bool progress)
    : startFolder_(std::move(startFolder)), pageLeaf_(std::move(pageLeaf)), progress_(progress) {}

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
    std::string line = std::to_string(done) + " folders done, now " + folder;
    const std::size_t width = terminalWidth();
    if (line.size() >= width) line = line.substr(0, width > 4 ? width - 4 : 0) + "...";
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
}

void CliRunView::clearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

void CliRunView::showAlert(RunAlert alert, const Failure& failure) {
    clearProgress();
    stopReason_ = failureSentence(pagePath(), failure,
                                  alert == RunAlert::ReadOnly
                                      ? "make sure read-only attributes are turned off"
                                      : "please check your file name for invalid characters");
}

void CliRunView::pageNotWritten(const Failure& failure) {
    clearProgress();
    ++pagesNotWritten_;
    std::fprintf(stderr, "brevlane-cli: warning: %s\n",
                 failureSentence(pagePath(), failure, nullptr).c_str());
}

void CliRunView::showMessage(const std::string& text) {
    clearProgress();
    std::fprintf(stderr, "brevlane-cli: %s\n", text.c_str());
}

} // namespace brevlane
