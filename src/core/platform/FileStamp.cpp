/*
 * Builds equal stamps for an unchanged file from either a fresh stat result or a listing's stored
 * entry, so the two can be compared field by field.
 */
#include "core/platform/FileStamp.h"

namespace brevlane {

FileStamp stampOf(const struct stat& info) {
    return FileStamp{
        .device = static_cast<std::uint64_t>(info.st_dev),
        .inode = static_cast<std::uint64_t>(info.st_ino),
        .size = static_cast<std::int64_t>(info.st_size),
        .modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
        .modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec),
        .changedSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec),
        .changedNanoseconds = static_cast<std::int64_t>(info.st_ctim.tv_nsec),
    };
}

std::optional<FileStamp> listedStamp(const Entry& entry) {
    // Without `stamped`, the identity and change-time fields may still hold their zero defaults,
    // which would pass for real values.
    if (!entry.stamped || !entry.isRealFile() || entry.unreadable) return std::nullopt;
    // Fields must keep the units and meaning `stampOf` gives them, or an unchanged file would
    // compare as different.
    return FileStamp{
        .device = entry.device,
        .inode = entry.inode,
        .size = static_cast<std::int64_t>(entry.size),
        .modifiedSeconds = entry.modified,
        .modifiedNanoseconds = entry.modifiedNanoseconds,
        .changedSeconds = entry.changed,
        .changedNanoseconds = entry.changedNanoseconds,
    };
}

} // namespace brevlane
