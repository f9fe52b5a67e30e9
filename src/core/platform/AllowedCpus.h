#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// How many CPUs this process may keep busy: the CPUs in the calling thread's affinity mask
// (what taskset, a container's cpuset and systemd's AllowedCPUs= set), lowered by a bandwidth
// quota on its cgroup or on any cgroup above it (a container's CPU limit, systemd's CPUQuota=).
// At least 1. std::thread::hardware_concurrency() counts the host's CPUs instead.
unsigned allowedCpus();

// The CPUs a cgroup v2 `cpu.max` text ("QUOTA PERIOD", in microseconds) allows: the quota over
// the period rounded up, at least 1. None for "max" (no limit) and for a text that does not
// parse, so that an odd file never lowers the count.
std::optional<unsigned> cpuMaxLimit(std::string_view cpuMax);

// The same for the texts of cgroup v1's `cpu.cfs_quota_us` and `cpu.cfs_period_us`; a quota of
// -1 is no limit.
std::optional<unsigned> cfsQuotaLimit(std::string_view quota, std::string_view period);

// A file's text, or none where it cannot be read (absent, no such controller).
using ReadText = std::function<std::optional<std::string>(const std::string& path)>;

// The smallest CPU limit that the quota files under /sys/fs/cgroup set on the process's
// cgroups and every cgroup above them up to the root, v2 and v1 alike; none when none sets one.
// `procSelfCgroup` is the text of /proc/self/cgroup; `read` gives the quota files' texts.
std::optional<unsigned> cgroupCpuLimit(std::string_view procSelfCgroup, const ReadText& read);

} // namespace brevlane
