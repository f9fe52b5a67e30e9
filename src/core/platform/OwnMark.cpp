#include "core/platform/OwnMark.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace brevlane {

namespace {

constexpr const char* markName = "user.brevlane";
constexpr const char markValue[] = "page";

} // namespace

void markOwn(int fd) {
    // Best effort: an unmarked page is only never removed.
    (void)::fsetxattr(fd, markName, markValue, sizeof markValue - 1, 0);
}

MarkState markStateOf(int fd) {
    char value[sizeof markValue] = {};
    const ssize_t got = ::fgetxattr(fd, markName, value, sizeof value);
    if (got == static_cast<ssize_t>(sizeof markValue - 1) &&
        std::memcmp(value, markValue, sizeof markValue - 1) == 0)
        return MarkState::Own;
    return got < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP) ? MarkState::NotKept
                                                                : MarkState::Unmarked;
}

bool hasOwnMark(int fd) {
    return markStateOf(fd) == MarkState::Own;
}

} // namespace brevlane
