/*
 * Works out where the two AWS files are and reads each whole into a string. Both paths are settled
 * first and kept beside the texts; credentials are then read before config, and the first failure
 * ends the work.
 */
#include "core/bucket/AwsFiles.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace brevlane {

namespace {

// A variable set to the empty string counts as unset. With HOME=/home/a, "~/x" gives "/home/a/x",
// as substr(1) keeps the slash.
std::string filePath(const Environment& environment, const char* variable, const char* underHome) {
    auto found = environment.find(variable);
    auto home = environment.find("HOME");
    const std::string homeText = home == environment.end() ? "" : home->second;
    if (found != environment.end() && !found->second.empty()) {
        // botocore expands a leading "~" as the shell would.
        if (found->second.starts_with("~/")) return homeText + found->second.substr(1);
        return found->second;
    }
    return homeText + underHome;
}

std::expected<std::string, Failure> readIfPresent(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // ENOTDIR is absence too, as when ~/.aws is itself a plain file.
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        return std::unexpected(failureFromErrno(errno, path));
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests `in`, not `text`: an empty file sets the failbit of `text`, since nothing was
    // inserted, yet it is a valid empty answer.
    if (!in || !S_ISREG(status.st_mode)) {
        Failure failure = failureFromErrno(S_ISREG(status.st_mode) ? EACCES : EISDIR, path);
        failure.detail = "cannot read " + path;
        return std::unexpected(failure);
    }
    return text.str();
}

} // namespace

std::expected<AwsFileTexts, Failure> readAwsFiles(const Environment& environment) {
    AwsFileTexts files;
    files.credentialsPath =
        filePath(environment, "AWS_SHARED_CREDENTIALS_FILE", "/.aws/credentials");
    files.configPath = filePath(environment, "AWS_CONFIG_FILE", "/.aws/config");
    auto credentials = readIfPresent(files.credentialsPath);
    if (!credentials) return std::unexpected(credentials.error());
    auto config = readIfPresent(files.configPath);
    if (!config) return std::unexpected(config.error());
    files.credentials = std::move(*credentials);
    files.config = std::move(*config);
    return files;
}

} // namespace brevlane
