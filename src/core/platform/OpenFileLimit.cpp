#include "core/platform/OpenFileLimit.h"

#include <sys/resource.h>

namespace brevlane {

void raiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit); // without it the run only writes fewer pages ahead
}

} // namespace brevlane
