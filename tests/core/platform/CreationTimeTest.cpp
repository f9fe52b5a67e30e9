#include "core/platform/CreationTime.h"

#include <gtest/gtest.h>

namespace brevlane {
namespace {

TEST(CreationTime, BirthTimeWhereRecordedElseModificationTime) {
    constexpr std::int64_t born = 1614902400;
    constexpr std::int64_t modified = 1700000000;
    const struct {
        const char* what;
        unsigned mask;
        std::int64_t btimeSeconds;
        std::uint32_t btimeNanoseconds;
        std::int64_t shown;
    } cases[] = {
        {"recorded", STATX_BTIME | STATX_MTIME, born, 0, born},
        {"recorded within the first second", STATX_BTIME | STATX_MTIME, 0, 5, 0},
        {"not offered by the file system", STATX_MTIME, born, 0, modified},
        {"offered but never set", STATX_BTIME | STATX_MTIME, 0, 0, modified},
    };
    for (const auto& c : cases) {
        struct statx info {};
        info.stx_mask = c.mask;
        info.stx_btime.tv_sec = c.btimeSeconds;
        info.stx_btime.tv_nsec = c.btimeNanoseconds;
        info.stx_mtime.tv_sec = modified;
        EXPECT_EQ(creationTime(info), c.shown) << c.what;
    }
}

} // namespace
} // namespace brevlane
