#pragma once

#include "core/checksums/DigestCache.h"
#include "core/checksums/Sha256Digest.h"
#include "core/checksums/Sha256Stream.h"
#include "core/platform/Failure.h"
#include "core/platform/FileStamp.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace brevlane {

struct HashOptions {
    // Bytes read at a time. Default: 1 MiB, so a large file costs few calls.
    std::size_t blockBytes = std::size_t{1} << 20;
    // Called with the name and the attempt (1 or 2) after a file has been read to its end and
    // before its stamp is taken again; a test changes the file here. Default: none.
    std::function<void(const std::string& name, int attempt)> afterRead = {};
};

// What hashing one file gave.
struct HashedFile {
    // The file as it was last opened.
    FileStamp stamp;
    // None when the file changed while it was read, both times it was read: it gets no
    // digest rather than a wrong one.
    std::optional<Sha256Digest> digest;
    // Whether the digest came from the cache, the file unread.
    bool fromCache = false;
};

// Hashes regular files opened beneath a folder descriptor. Not thread-safe: one per thread
// (each holds its read buffer and its running digest).
class FileHasher {
public:
    explicit FileHasher(HashOptions options = {});

    // The SHA-256 of the file `name` (a name in the folder open as `folder`, never a path) as
    // it stands now. Links are not followed and only regular files are read; opening never
    // waits on a FIFO. A digest comes from `cache` (when given) while the file's stamp matches
    // an entry, else from reading it, in which case the file's stamp is taken before and
    // after: a file whose stamp or length changed meanwhile is read once more, and after a
    // second change has no digest. A digest read from a file that held still is remembered in
    // `cache`.
    std::expected<HashedFile, Failure> hashAt(int folder, const std::string& name,
                                              DigestCache* cache);

private:
    struct Attempt {
        HashedFile file;
        bool heldStill = false;
    };
    std::expected<Attempt, Failure> attempt(int folder, const std::string& name, DigestCache* cache,
                                            int number);
    // Reads the open file `fd` to its end (at most `size` + 1 bytes) into the running digest;
    // the bytes read.
    std::expected<std::int64_t, Failure> readInto(int fd, std::int64_t size,
                                                  const std::string& name);

    HashOptions options_;
    std::unique_ptr<std::byte[]> buffer_;
    Sha256Stream stream_;
};

} // namespace brevlane
