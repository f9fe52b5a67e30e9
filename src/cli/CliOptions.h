#pragma once

#include "settings/PageSettings.h"
#include "settings/RunSettings.h"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brevlane {

// What the command line asked for.
struct CliOptions {
    std::string folder;
    PageSettings page;
    RunSettings run;
    std::optional<std::string> logFile;
    bool quiet = false;
    bool help = false;
};

// Reads the arguments after the program name; a usage error comes back as a one-line reason.
std::expected<CliOptions, std::string> parseCliOptions(std::span<const std::string_view> args);

// The text of --help.
std::string cliUsage();

} // namespace brevlane
