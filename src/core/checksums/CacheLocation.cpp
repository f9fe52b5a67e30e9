/*
 * Picks the digest cache's folder from the environment values it is given, purely by joining text;
 * nothing is opened or made here.
 */
#include "core/checksums/CacheLocation.h"

namespace brevlane {

namespace {

// False for an unset and an empty value alike, so either falls through to the next choice.
bool isAbsolute(const std::optional<std::string>& path) {
    return path && path->starts_with('/');
}

std::string below(std::string folder, const char* leaf) {
    // Avoids a doubled slash: "/" gives "/.cache/brevlane".
    if (!folder.ends_with('/')) folder += '/';
    return folder + leaf;
}

} // namespace

std::expected<std::string, Failure> digestCacheFolder(const CacheEnvironment& environment) {
    if (isAbsolute(environment.xdgCacheHome)) return below(*environment.xdgCacheHome, "brevlane");
    if (isAbsolute(environment.home)) return below(*environment.home, ".cache/brevlane");
    return std::unexpected(Failure{FailureKind::PathNotFound, "", 0,
                                   "no cache folder: neither XDG_CACHE_HOME nor HOME is an "
                                   "absolute path"});
}

} // namespace brevlane
