/*
 * Checks how the CPU quotas of Linux control groups become a whole number of CPUs. Two table tests
 * pass raw file texts straight to cpuMaxLimit and cfsQuotaLimit. A third gives cgroupCpuLimit a
 * process's cgroup list and a reader that answers from a map, so the real /sys plays no part in
 * the result. An empty optional means that no limit was found, which is a different answer from a
 * limit of 1.
 */
#include "core/platform/AllowedCpus.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace brevlane {
namespace {

constexpr auto none = std::nullopt;

// A fraction of a CPU counts as a whole one: 150000 / 100000 is 1.5 and gives 2, and 1000 / 100000
// is 0.01 and gives 1, not 0. The quota of seventeen nines over a period of 1 does not fit an
// unsigned and must stop at its maximum instead of wrapping to a small count.
TEST(AllowedCpus, CpuMaxGivesTheQuotaOverThePeriodRoundedUp) {
    const struct {
        const char* text;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"max 100000\n", none},
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},
        {"50000 100000\n", 1},
        {"1000 100000\n", 1},
        {"100000 100000", 1},
        {"  300000   100000  \n", 3},
        {"99999999999999999 1\n", std::numeric_limits<unsigned>::max()},
        // Texts the kernel does not write leave the count alone.
        {"", none},
        {"max", none},
        {"200000\n", none},
        {"200000 0\n", none},
        {"-5 100000\n", none},
        {"2e5 100000\n", none},
        {"200000 100000 7\n", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cpuMaxLimit(c.text), c.cpus) << '"' << c.text << '"';
}

TEST(AllowedCpus, CfsQuotaGivesTheQuotaOverThePeriodRoundedUp) {
    const struct {
        const char* quota;
        const char* period;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"-1\n", "100000\n", none}, {"250000\n", "100000\n", 3}, {"100000\n", "100000\n", 1},
        {"20000\n", "100000\n", 1}, {"400000\n", "200000\n", 2}, {"x\n", "100000\n", none},
        {"100000\n", "0\n", none},  {"100000\n", "\n", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cfsQuotaLimit(c.quota, c.period), c.cpus) << c.quota << " over " << c.period;
}

// The lowest limit on the way up wins: with max at /a/b and 150000 / 100000 at /a the answer is 2,
// and with 1 CPU at /a/b under 4 at /a it is 1. Files of a sibling, a child or a name that merely
// begins alike (/ab) are present to be ignored; reading one would turn none into 1. The hybrid
// cases take the minimum over both hierarchies, 4 and 2 giving 2.
TEST(AllowedCpus, CgroupLimitIsTheSmallestOnTheProcessCgroupsAndTheirAncestors) {
    using Files = std::map<std::string, std::string>;
    const struct {
        const char* name;
        const char* procSelfCgroup;
        // Absolute path to content. A path that is not in the map reads as a missing file.
        Files files;
        std::optional<unsigned> cpus;
    } cases[] = {
        {"v2 without quota files", "0::/a/b\n", {}, none},
        {"v2 max", "0::/a/b\n", {{"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}}, none},
        {"v2 own quota", "0::/a/b\n", {{"/sys/fs/cgroup/a/b/cpu.max", "300000 100000\n"}}, 3},
        {"v2 ancestor under max",
         "0::/a/b\n",
         {{"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/a/cpu.max", "150000 100000\n"}},
         2},
        {"v2 own quota under the ancestor's",
         "0::/a/b\n",
         {{"/sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"},
          {"/sys/fs/cgroup/a/cpu.max", "400000 100000\n"}},
         1},
        {"v2 namespace root", "0::/\n", {{"/sys/fs/cgroup/cpu.max", "200000 100000\n"}}, 2},
        {"v2 files of other cgroups",
         "0::/a/b\n",
         {{"/sys/fs/cgroup/a/c/cpu.max", "100000 100000\n"},
          {"/sys/fs/cgroup/a/b/c/cpu.max", "100000 100000\n"},
          {"/sys/fs/cgroup/ab/cpu.max", "100000 100000\n"}},
         none},
        {"v2 unreadable quota", "0::/a\n", {{"/sys/fs/cgroup/a/cpu.max", "garbage\n"}}, none},
        {"v1 cpu,cpuacct",
         "5:cpuacct,cpu:/docker/x\n4:memory:/docker/x\n",
         {{"/sys/fs/cgroup/cpuacct,cpu/docker/x/cpu.cfs_quota_us", "50000\n"},
          {"/sys/fs/cgroup/cpuacct,cpu/docker/x/cpu.cfs_period_us", "100000\n"}},
         1},
        {"v1 no quota",
         "4:cpu:/a\n",
         {{"/sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000\n"}},
         none},
        // Without a cgroup namespace a container sees its host's path, but its own cgroup
        // mounted at the top.
        {"v1 quota at the mount's top",
         "4:cpu:/docker/abc\n",
         {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1 quota without a period",
         "4:cpu:/a\n",
         {{"/sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "100000\n"}},
         none},
        {"v1 controllers that are not cpu",
         "6:cpuacct:/a\n3:cpuset:/a\n",
         {{"/sys/fs/cgroup/cpuacct/a/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpuacct/a/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/cpuset/a/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpuset/a/cpu.cfs_period_us", "100000\n"}},
         none},
        {"v1 named hierarchy",
         "1:name=systemd:/a\n",
         {{"/sys/fs/cgroup/name=systemd/a/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/name=systemd/a/cpu.cfs_period_us", "100000\n"}},
         none},
        {"hybrid, v1 lower",
         "0::/s\n4:cpu:/s\n",
         {{"/sys/fs/cgroup/s/cpu.max", "400000 100000\n"},
          {"/sys/fs/cgroup/cpu/s/cpu.cfs_quota_us", "200000\n"},
          {"/sys/fs/cgroup/cpu/s/cpu.cfs_period_us", "100000\n"}},
         2},
        {"hybrid, v2 lower, no final line end",
         "4:cpu:/s\n0::/s",
         {{"/sys/fs/cgroup/s/cpu.max", "100000 100000\n"},
          {"/sys/fs/cgroup/cpu/s/cpu.cfs_quota_us", "200000\n"},
          {"/sys/fs/cgroup/cpu/s/cpu.cfs_period_us", "100000\n"}},
         1},
        {"lines that are no cgroup",
         "\nnonsense\n0:\n",
         {{"/sys/fs/cgroup/cpu.max", "1 1\n"}},
         none},
    };
    // The v1 cases need whole controller names, since cpuacct and cpuset also begin with cpu, and
    // the folder is named by the list as written, here cpuacct,cpu. In the last case the root
    // holds a quota of 1, so a malformed line mistaken for the root cgroup would show up as 1.
    for (const auto& c : cases) {
        // The lookup is by exact text, so a path built with a doubled slash finds nothing: for
        // 0::/ the file must be asked for as /sys/fs/cgroup/cpu.max.
        const ReadText read = [&c](const std::string& path) -> std::optional<std::string> {
            const auto file = c.files.find(path);
            if (file == c.files.end()) return std::nullopt;
            return file->second;
        };
        EXPECT_EQ(cgroupCpuLimit(c.procSelfCgroup, read), c.cpus) << c.name;
    }
}

} // namespace
} // namespace brevlane
