#include "generate/RunDriver.h"

#include "generate/NoteText.h"
#include "generate/ScriptPage.h"
#include "generate/StaticPage.h"
#include "platform/DateFormats.h"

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

std::int32_t RunDriver::FindFiles(std::string path) {
    if (!path.ends_with('/')) path += '/';
    if (!listings_) listings_.emplace(fs_);
    // The walk keeps one level per folder it is inside: the names of its subfolders and the
    // next one to visit. The path is one string that grows and shrinks with the walk, so a
    // deep tree costs no stack and no copy of its path per level.
    struct Level {
        std::vector<std::string> subfolders;
        std::size_t next = 0;
        std::size_t pathLength = 0;
    };
    std::vector<Level> levels;
    const auto visit = [&]() -> std::int32_t {
        // A folder that cannot be listed gets no subfolders here; its page meets the same
        // failure and reports it.
        auto subfolders = listings_->subfolders(path);
        report_.addFolder(path);
        view_.folderVisited(path, report_);
        const std::int32_t status = CreateCode(path);
        if (status != 0) return status;
        Level& level = levels.emplace_back();
        if (subfolders) level.subfolders = std::move(*subfolders);
        level.pathLength = path.size();
        return 0;
    };
    if (const std::int32_t status = visit(); status != 0) return status;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subfolders.size()) {
            levels.pop_back();
            continue;
        }
        path.resize(level.pathLength);
        path += level.subfolders[level.next];
        std::string().swap(level.subfolders[level.next++]);
        path += '/';
        if (const std::int32_t status = visit(); status != 0) return status;
    }
    return 0;
}

std::int32_t RunDriver::CreateCode(const std::string& sFolderLoc) {
    const bool showSize = page_.cFileSize;
    const bool showDate = page_.cDateFileCreated;
    if (run_.Address.empty()) {
        view_.showMessage(noLocationMessage);
        return 0;
    }
    const std::string& base = run_.FileName;
    const std::string& kind = run_.CodeSelect.text();
    if (!listings_) listings_.emplace(fs_);
    GeneratorContext context{fs_, page_, *listings_, view_, timer_};
    if (run_.CodeSelect.isStatic())
        return CreateStaticPage(context, sFolderLoc, base, kind, showSize, showDate);
    return CreateScriptPage(context, sFolderLoc, base, kind, showSize, showDate);
}

} // namespace brevlane
