#include "CliOptions.h"
#include "CliRunView.h"
#include "generate/RunDriver.h"
#include "platform/PosixFileSystem.h"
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

// The start folder as an absolute path, so the report names folders in full.
std::string absoluteFolder(const std::string& folder) {
    std::error_code error;
    auto path = std::filesystem::absolute(folder, error);
    if (error) return folder;
    std::string text = path.lexically_normal().string();
    return text.empty() ? folder : text;
}

struct LogTarget {
    std::string folder; // ends with "/"
    std::string leaf;
};

LogTarget splitLogPath(const std::string& file) {
    const std::filesystem::path path = absoluteFolder(file);
    return {path.parent_path().string() == "/" ? "/" : path.parent_path().string() + "/",
            path.filename().string()};
}

void printReport(std::FILE* out, const RunReport& report) {
    const std::string text = report.textWithLf();
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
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

    std::error_code error;
    if (!std::filesystem::is_directory(options->folder, error))
        return usageError(std::filesystem::exists(options->folder, error)
                              ? "not a folder: " + options->folder
                              : "no such folder: " + options->folder);
    std::optional<LogTarget> log;
    if (options->logFile) {
        log = splitLogPath(*options->logFile);
        if (!std::filesystem::is_directory(log->folder, error))
            return usageError("no such folder for the log file: " + log->folder);
        if (log->leaf.empty() || log->leaf == "." || log->leaf == "..")
            return usageError("the log file name is not a file name: " + *options->logFile);
    }

    PosixFileSystem fs;
    SystemClock clock;
    StateTimer timer;
    RunReport report;
    const std::string pageLeaf = options->run.FileName + "." + options->run.CodeSelect.text();
    CliRunView view(absoluteFolder(options->folder), pageLeaf,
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

    if (log) {
        auto saved =
            fs.replaceFile(log->folder, log->leaf, report.text(), Durability::ReplaceAndSync);
        if (!saved) {
            std::fprintf(stderr, "brevlane-cli: cannot save the log %s: %s\n",
                         options->logFile->c_str(), saved.error().reason().c_str());
            if (status == exitSuccess) status = exitRunFailed;
        }
    }
    return status;
}
