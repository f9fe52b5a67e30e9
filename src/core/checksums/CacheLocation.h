#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <optional>
#include <string>

namespace brevlane {

// The environment variables the cache's place depends on, as the caller read them.
struct CacheEnvironment {
    // $XDG_CACHE_HOME. Default: unset.
    std::optional<std::string> xdgCacheHome;
    // $HOME. Default: unset.
    std::optional<std::string> home;
};

// Where the digest cache lives: $XDG_CACHE_HOME/brevlane when that is an absolute path (a
// relative or empty one is ignored, as the XDG base directory rules say), else
// $HOME/.cache/brevlane; a failure when neither is an absolute path.
std::expected<std::string, Failure> digestCacheFolder(const CacheEnvironment& environment);

} // namespace brevlane
