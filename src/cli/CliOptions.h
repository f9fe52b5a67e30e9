#pragma once

#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brevlane {

// Page options given on the command line; they apply over a project set's settings.
struct PageOptions {
    std::optional<bool> showSize;
    std::optional<bool> showDate;
    std::optional<std::vector<std::string>> fileList; // as the Add rule stored each type
};

// What the command line asked for.
struct CliOptions {
    std::string folder; // empty only with --save-project, --help or --version
    PageOptions pageOptions;
    PageSettings page; // the start values with `pageOptions` applied
    RunSettings run;
    PublishOptions publish; // --date, --parent-link, --json
    std::optional<std::string> projectFile;
    std::optional<std::string> saveProjectFile;
    std::optional<std::string> logFile;
    std::optional<unsigned> jobs; // threads for the run; none given: one for each core
    bool quiet = false;
    bool watch = false;                    // keep the pages current after the run
    std::chrono::milliseconds settle{200}; // quiet time that ends a burst of changes
    bool help = false;
    bool version = false;
    std::vector<std::string> warnings; // about options that were taken, but maybe not as meant
};

// The most --jobs takes: far beyond any gain, low enough that a typo cannot start a flood.
constexpr unsigned maxJobs = 256;

// Reads the arguments after the program name; a usage error comes back as a one-line reason.
std::expected<CliOptions, std::string> parseCliOptions(std::span<const std::string_view> args);

void applyPageOptions(const PageOptions& options, PageSettings& page);

// The text of --help.
std::string cliUsage();

} // namespace brevlane
