#include "generate/RunDriver.h"

#include "generate/NoteText.h"
#include "generate/OrderedWalk.h"
#include "generate/PageFailure.h"
#include "generate/ScriptPage.h"
#include "generate/StaticPage.h"
#include "platform/DateFormats.h"

#include <thread>

namespace brevlane {

namespace {
constexpr const char* noLocationMessage = "Please enter a file location to save new files";
}

RunDriver::RunDriver(FileSystem& fs, const Clock& clock, RunView& view, Timer& timer,
                     const PageSettings& page, RunSettings& run, RunReport& report)
    : fs_(fs), clock_(clock), view_(view), timer_(timer), page_(page), run_(run), report_(report) {}

RunResult RunDriver::CreateFiles() {
    if (run_.CreateCodeCheck) {
        if (view_.checkRunTime() != 0) return RunResult::Refused;
        timer_.setOn(true);
    } else {
        timer_.setOn(false);
    }
    bool resume = timer_.isOn();
    if (resume) timer_.setOn(false);

    run_.Address = view_.openFolder();
    if (run_.Address.empty()) {
        // Walking from an empty path would start at the root of the disk.
        view_.showMessage(noLocationMessage);
        return RunResult::Refused;
    }
    noteText(view_, "Start");
    report_.reset();
    const std::int32_t status = walkWholeTree();
    if (status == 0) {
        const LocalDateTime now = clock_.now();
        report_.prependDateLine(shortDateLongTime(now));
        view_.setLogFileName(logNameStamp(now));
        view_.hideCreateWindow();
        noteText(view_, "End");
        view_.showReport(report_);
    } else {
        resume = false;
    }
    timer_.setOn(resume);
    return status == 0 ? RunResult::Succeeded : RunResult::Failed;
}

std::int32_t RunDriver::walkWholeTree() {
    // What the run keeps of the tree lives exactly as long as the walk.
    struct RunScope {
        RunDriver& driver;
        explicit RunScope(RunDriver& d) : driver(d) {
            driver.listings_.emplace(driver.fs_);
            driver.fs_.enterTree(driver.run_.Address);
        }
        ~RunScope() {
            driver.fs_.leaveTree();
            driver.listings_.reset();
        }
    } scope(*this);
    return FindFiles(run_.Address);
}

unsigned RunDriver::defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

std::int32_t RunDriver::FindFiles(std::string path) {
    if (!path.ends_with('/')) path += '/';
    if (!listings_) listings_.emplace(fs_);
    // The first page needs the size of every folder below it: read the whole tree at once,
    // on every thread, and keep what the later pages need.
    if (run_.CodeSelect.isStatic() && page_.cFileSize) listings_->scanTree(path, jobs_);
    OrderedWalk walk(
        jobs_, [this](const std::string& folder) { return prepareFolder(folder); },
        [this](const std::string& folder, PreparedFolder& prepared) {
            report_.addFolder(folder);
            view_.folderVisited(folder, report_);
            if (run_.Address.empty()) {
                view_.showMessage(noLocationMessage);
                return std::int32_t{0};
            }
            return writePrepared(folder, prepared);
        });
    return walk.run(path);
}

PreparedFolder RunDriver::prepareFolder(const std::string& folder) {
    const bool showSize = page_.cFileSize;
    const bool showDate = page_.cDateFileCreated;
    const std::string& base = run_.FileName;
    const std::string& kind = run_.CodeSelect.text();
    if (!run_.CodeSelect.isStatic())
        return {fs_.listSubfolders(folder),
                scriptPageText(page_, folder, base, kind, showSize, showDate)};
    // A folder that cannot be listed gets no subfolders; its page meets the same failure.
    auto entries = listings_->takeEntries(folder);
    if (!entries) {
        const Failure failure = duringStep(FailedStep::ReadFolder, entries.error());
        return {std::unexpected(failure), std::unexpected(failure)};
    }
    std::vector<std::string> subfolders;
    for (const Entry& entry : *entries)
        if (entry.isRealFolder()) subfolders.push_back(entry.name);
    return {std::move(subfolders),
            staticPageText(page_, *entries, folder, base, kind, showSize, showDate,
                           [&](const Entry& subfolder) {
                               return listings_->takeSize(folder + subfolder.name + "/");
                           })};
}

std::int32_t RunDriver::writePrepared(const std::string& folder, const PreparedFolder& prepared) {
    GeneratorContext context{fs_, page_, *listings_, view_, timer_};
    if (!prepared.page) return reactToPageFailure(context, prepared.page.error());
    const std::string leaf = run_.FileName + "." + run_.CodeSelect.text();
    auto written = fs_.replaceFile(folder, leaf, *prepared.page, ReplaceMode::KeepIfSame);
    if (!written)
        return reactToPageFailure(context, duringStep(FailedStep::WriteFile, written.error()));
    return 0;
}

std::int32_t RunDriver::CreateCode(const std::string& sFolderLoc) {
    if (run_.Address.empty()) {
        view_.showMessage(noLocationMessage);
        return 0;
    }
    if (!listings_) listings_.emplace(fs_);
    return writePrepared(sFolderLoc, prepareFolder(sFolderLoc));
}

} // namespace brevlane
