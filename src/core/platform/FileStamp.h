#pragma once

#include "core/platform/Entry.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>

namespace brevlane {

// What tells one state of a file from another without reading it: its identity (device,
// inode), its size, and its modification and change times to the nanosecond. The change time
// moves on every write and on every `touch -r`, so a file rewritten with its size and
// modification time put back still gets a new stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stampOf(const struct stat& info);

// The stamp of a regular file as its folder's listing read it, when the listing read one.
std::optional<FileStamp> listedStamp(const Entry& entry);

} // namespace brevlane
