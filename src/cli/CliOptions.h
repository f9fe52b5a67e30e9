#pragma once

#include "cli/UsageError.h"
#include "core/bucket/BucketAccess.h"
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
    std::optional<bool> showSize; // --no-size. Default: none (the settings' own value)
    std::optional<bool> showDate; // --no-date. Default: none (the settings' own value)
    // --types (as the Add rule stored each type), or empty for --all-types.
    // Default: none (the settings' own list).
    std::optional<std::vector<std::string>> fileList;
    // --readme: the folder's README above the table. Default: none (the settings' own value)
    std::optional<bool> showReadme;
};

// What the command line asked for.
struct CliOptions {
    // The tree to run on. Default: empty, as only --save-project, --help and --version allow.
    std::string folder;
    PageOptions pageOptions; // Default: nothing given
    // The page settings of the run: the start values (or a project set's) with `pageOptions`
    // applied. Default: the start values with `pageOptions` applied.
    PageSettings page;
    RunSettings run;        // --kind, --name, --hidden, --exclude. Default: the start values
    // --date, --parent-link, --json, --checksums, --remove-stale, --fail-fast (which turns
    // `pastUnreadable` off). Default: all off, birth times, past what cannot be read.
    PublishOptions publish{.pastUnreadable = true};
    std::optional<std::string> projectFile;     // --project. Default: none
    std::optional<std::string> saveProjectFile; // --save-project. Default: none
    std::optional<std::string> logFile;         // --log. Default: none
    // --jobs: threads for the run. Default: none (one for each CPU the process may use).
    std::optional<unsigned> jobs;
    // --endpoint-url, --profile, --addressing: for an s3:// target only. Default: none given
    AccessOverrides bucketAccess;
    // --cache-control: the Cache-Control of pages written into a bucket. Default: empty (none)
    std::string cacheControl;
    // --keys-held: the most keys of a bucket's listing held at once. Default: none given (the
    // bucket command's own).
    std::optional<std::size_t> keysHeld;
    bool quiet = false; // --quiet. Default: off
    bool watch = false; // --watch: keep the pages current after the run. Default: off
    // --settle: the quiet time that ends a burst of changes. Default: 200 ms.
    std::chrono::milliseconds settle{200};
    bool help = false;    // --help. Default: off
    bool version = false; // --version. Default: off
    // About options that were taken, but maybe not as meant. Default: none
    std::vector<std::string> warnings;
};

// The most --jobs takes: far beyond any gain, low enough that a typo cannot start a flood.
constexpr unsigned maxJobs = 256;

// Whether the target names a bucket: "s3://BUCKET[/PREFIX]".
bool isBucketTarget(std::string_view target);

// Reads the arguments after the program name.
std::expected<CliOptions, UsageError> parseCliOptions(std::span<const std::string_view> args);

void applyPageOptions(const PageOptions& options, PageSettings& page);

// The text of --help.
std::string cliUsage();

} // namespace brevlane
