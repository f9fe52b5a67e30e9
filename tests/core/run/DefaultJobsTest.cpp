#include "core/platform/AllowedCpus.h"
#include "core/run/Run.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sched.h>
#include <thread>

namespace brevlane {
namespace {

// The first `count` CPUs of the calling thread's mask, none when it has fewer. Affinity is a
// thread's own, so a thread pinned to them sees what a process started by `taskset` sees.
std::optional<cpu_set_t> firstAllowedCpus(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::nullopt;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
    if (CPU_COUNT(&chosen) < count) return std::nullopt;
    return chosen;
}

// RunDriver's default, asked on a thread that may run on `cpus` only; none if it cannot be.
std::optional<unsigned> defaultJobsOn(const cpu_set_t& cpus) {
    std::optional<unsigned> jobs;
    std::thread pinned([&] {
        if (::sched_setaffinity(0, sizeof cpus, &cpus) == 0) jobs = RunDriver::defaultJobs();
    });
    pinned.join();
    return jobs;
}

std::optional<unsigned> machineCgroupLimit() {
    const ReadText read = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream in(path);
        if (!in) return std::nullopt;
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    const auto cgroups = read("/proc/self/cgroup");
    return cgroups ? cgroupCpuLimit(*cgroups, read) : std::nullopt;
}

TEST(DefaultJobs, OneAllowedCpuGivesOneJob) {
    const auto one = firstAllowedCpus(1);
    ASSERT_TRUE(one) << "no CPU in this thread's affinity mask";
    EXPECT_EQ(defaultJobsOn(*one), 1u);
}

TEST(DefaultJobs, TwoAllowedCpusGiveTwoJobs) {
    const auto two = firstAllowedCpus(2);
    if (!two) GTEST_SKIP() << "this process may use only one CPU";
    if (const auto limit = machineCgroupLimit(); limit && *limit < 2)
        GTEST_SKIP() << "a cgroup quota allows " << *limit << " CPU";
    EXPECT_EQ(defaultJobsOn(*two), 2u);
}

} // namespace
} // namespace brevlane
