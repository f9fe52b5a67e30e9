#pragma once

#include <cstdint>
#include <sys/stat.h>

namespace brevlane {

// The date a page shows as an entry's creation: its birth time where the file system records
// one, else its modification time. A birth time of exactly 0 counts as not recorded: some file
// systems report the field for inodes that never had it set (ext4's root folder, for one),
// which would show as 01/01/1970.
std::int64_t creationTime(const struct statx& info);

// The modification time, st_mtime.
std::int64_t modificationTime(const struct statx& info);

} // namespace brevlane
