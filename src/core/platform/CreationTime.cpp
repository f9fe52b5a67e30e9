#include "core/platform/CreationTime.h"

namespace brevlane {

std::int64_t creationTime(const struct statx& info) {
    const bool recorded = (info.stx_mask & STATX_BTIME) != 0 &&
                          (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0);
    return recorded ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
}

std::int64_t modificationTime(const struct statx& info) {
    return info.stx_mtime.tv_sec;
}

} // namespace brevlane
