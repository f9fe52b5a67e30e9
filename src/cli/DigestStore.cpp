#include "cli/DigestStore.h"

#include "core/checksums/DigestCacheFile.h"

#include <fcntl.h>

namespace brevlane {

namespace {

std::optional<CacheFolder> openCache(OutputStream& err, const CacheEnvironment& environment,
                                     const std::string& tree) {
    const auto path = digestCacheFolder(environment);
    if (!path) {
        err.writeLine("brevlane-cli: warning: no digest cache (" + path.error().reason() +
                      "); every file is hashed");
        return std::nullopt;
    }
    CacheFolderOptions options;
    const FileDescriptor top(::open(tree.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (top.valid())
        if (auto identity = identityOf(top.get())) options.publishedTop = *identity;
    auto folder = openCacheFolder(*path, options);
    if (!folder) {
        err.writeLine("brevlane-cli: warning: cannot use the digest cache " + *path + ": " +
                      folder.error().reason() + "; every file is hashed");
        return std::nullopt;
    }
    return std::move(*folder);
}

} // namespace

DigestStore::DigestStore(FileSystem& fs, OutputStream& err, const CacheEnvironment& environment,
                         const std::string& tree, std::chrono::system_clock::time_point start,
                         std::size_t helpers)
    : err_(err), folder_(openCache(err, environment, tree)), cache_(start),
      hashing_(fs, &cache_, LocalHashingOptions{.helpers = helpers}) {
    if (folder_) {
        const LoadedDigestCache saved = loadDigestCacheFile(*folder_);
        cache_.merge(saved.entries);
        if (saved.outdated) cache_.markUnsaved();
    }
}

void DigestStore::save() {
    // A run that hashed nothing new leaves the file as it is: no lock, no write, no flush.
    if (!folder_ || !cache_.unsaved()) return;
    if (auto saved = saveDigestCache(*folder_, cache_, CachePruning{}); !saved)
        err_.writeLine("brevlane-cli: warning: cannot save the digest cache in " + folder_->path() +
                       ": " + saved.error().reason());
    else
        cache_.markSaved();
}

} // namespace brevlane
