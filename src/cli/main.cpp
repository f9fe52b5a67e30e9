#include "CliOptions.h"
#include "CliPrompter.h"
#include "CliRunView.h"
#include "WatchCommand.h"
#include "generate/RunDriver.h"
#include "platform/PosixFileSystem.h"
#include "project/ProjectSet.h"
#include "runs/Timer.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace brevlane;

constexpr int exitSuccess = 0;
constexpr int exitRunFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitPagesMissing = 3;

int usageError(const std::string& reason) {
    std::fprintf(stderr, "brevlane-cli: %s\nTry 'brevlane-cli --help' for more information.\n",
                 reason.c_str());
    return exitUsage;
}

// The path made absolute, so the report names folders in full.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::string text = absolute.lexically_normal().string();
    return text.empty() ? path : text;
}

void printReport(std::FILE* out, const RunReport& report) {
    const std::string text = report.textWithLf();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Where a file the program writes (log, project set) goes; a reason when it cannot go there.
std::optional<std::string> checkTarget(const std::string& file, const char* what) {
    const SplitPath target = splitPath(absolutePath(file));
    std::error_code error;
    if (!std::filesystem::is_directory(target.folder, error))
        return std::string("no such folder for the ") + what + ": " + target.folder;
    if (target.leaf.empty() || target.leaf == "." || target.leaf == "..")
        return std::string("the ") + what + " name is not a file name: " + file;
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = parseCliOptions(args);
    if (!options) return usageError(options.error());
    if (options->help) {
        std::fputs(cliUsage().c_str(), stdout);
        return exitSuccess;
    }
    if (options->version) {
        std::puts("brevlane-cli " BREVLANE_VERSION);
        return exitSuccess;
    }

    PosixFileSystem fs;
    if (options->projectFile) {
        if (!fs.fileExists(*options->projectFile))
            return usageError("no such project file: " + *options->projectFile);
        CliPrompter prompter;
        std::string fileAdd;
        Failure failure;
        if (!ReadProjectSet(fs, prompter, options->page, fileAdd, *options->projectFile, &failure))
            return usageError("cannot read the project set " + *options->projectFile +
                              (failure.path.empty()
                                   ? std::string()
                                   : ": " + failure.path + ": " + failure.reason()));
        applyPageOptions(options->pageOptions, options->page);
    }
    if (options->saveProjectFile) {
        if (auto reason = checkTarget(*options->saveProjectFile, "project file"))
            return usageError(*reason);
        CliPrompter prompter;
        return WriteProjectSet(fs, prompter, options->page, *options->saveProjectFile,
                               WriteMode::SaveAs)
                   ? exitSuccess
                   : exitRunFailed;
    }

    std::error_code error;
    if (!std::filesystem::is_directory(options->folder, error))
        return usageError(std::filesystem::exists(options->folder, error)
                              ? "not a folder: " + options->folder
                              : "no such folder: " + options->folder);
    if (options->logFile) {
        if (auto reason = checkTarget(*options->logFile, "log file")) return usageError(*reason);
    }

    SystemClock clock;
    StateTimer timer;
    RunReport report;
    const std::string pageLeaf = options->run.FileName + "." + options->run.CodeSelect.text();
    CliRunView view(absolutePath(options->folder), pageLeaf,
                    !options->quiet && ::isatty(STDERR_FILENO) == 1);
    RunDriver driver(fs, clock, view, timer, options->page, options->run, report);
    const RunResult result = driver.CreateFiles();

    int status = exitSuccess;
    if (result != RunResult::Succeeded)
        status = exitRunFailed;
    else if (view.pagesNotWritten() > 0)
        status = exitPagesMissing;
    if (status != exitSuccess || !options->quiet) printReport(stdout, report);
    if (view.stopReason()) std::fprintf(stderr, "brevlane-cli: %s\n", view.stopReason()->c_str());

    if (options->logFile) {
        const SplitPath log = splitPath(absolutePath(*options->logFile));
        auto saved = fs.replaceFile(log.folder, log.leaf, report.text(), ReplaceMode::Sync);
        if (!saved) {
            std::fprintf(stderr, "brevlane-cli: cannot save the log %s: %s\n",
                         options->logFile->c_str(), saved.error().reason().c_str());
            if (status == exitSuccess) status = exitRunFailed;
        }
    }
    // A first run that stopped ends here; pages it could not write are tried again.
    if (options->watch && status != exitRunFailed) {
        std::string folder = absolutePath(options->folder);
        if (!folder.ends_with('/')) folder += '/';
        return watchTree(fs, clock, *options, folder);
    }
    return status;
}
