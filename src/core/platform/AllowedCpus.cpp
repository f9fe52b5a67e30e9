/*
 * Works out how many CPUs the process may use as the smaller of its affinity mask and its tightest
 * cgroup quota. allowedCpus passes the text of /proc/self/cgroup to cgroupCpuLimit, which hands
 * each line to lineLimit; that one reads the quota files of the line's cgroup and of those above
 * it, and cpuMaxLimit or cfsQuotaLimit turns their texts into a count. An empty result means "no
 * limit found" at every step, so a file that is absent or does not parse leaves the count as it
 * was.
 */
#include "core/platform/AllowedCpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

namespace brevlane {

namespace {

constexpr std::string_view cgroupMount = "/sys/fs/cgroup";

// Needed because the kernel ends these files with a newline, which wholeNumber would refuse.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The number must take up the whole text: "12x", an empty text and a value out of range all give
// none.
template <typename Number> std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<unsigned> quotaOverPeriod(std::int64_t quota, std::int64_t period) {
    if (quota < 0 || period <= 0) return std::nullopt;
    // A part of a CPU still needs a thread of its own.
    const std::int64_t cpus = std::max<std::int64_t>(1, quota / period + (quota % period != 0));
    // Capped before the cast, so a huge quota does not wrap round to a small count.
    return static_cast<unsigned>(
        std::min<std::int64_t>(cpus, std::numeric_limits<unsigned>::max()));
}

// The cgroup at `path` below a mount and each one above it: "/a/b" gives "/a/b", "/a" and ""
// (the mount's own folder), since a quota on any of them bounds the process.
std::vector<std::string> selfAndAncestors(std::string_view path) {
    std::vector<std::string> folders;
    // `path` has to start with "/", as the kernel writes it: each step cuts at the last slash, and
    // the leading one is what brings the path down to empty.
    while (!path.empty() && path != "/") {
        folders.emplace_back(path);
        path = path.substr(0, path.rfind('/'));
    }
    folders.emplace_back();
    return folders;
}

bool namesCpuController(std::string_view controllers) {
    while (!controllers.empty()) {
        const auto comma = controllers.find(',');
        // Whole names are compared, so "cpu,cpuacct" matches while "cpuset" or "cpuacct" alone
        // does not.
        if (controllers.substr(0, comma) == "cpu") return true;
        if (comma == std::string_view::npos) break;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

// The limit of one line of /proc/self/cgroup ("ID:CONTROLLERS:PATH"): a v2 line has ID 0 and
// no controllers; a v1 hierarchy is mounted under a folder named after its controllers.
std::optional<unsigned> lineLimit(std::string_view line, const ReadText& read) {
    const auto first = line.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    // Only the first two colons separate fields; any later one belongs to the path.
    const auto second = line.find(':', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    const bool unified = id == "0" && controllers.empty();
    if (!unified && !namesCpuController(controllers)) return std::nullopt;

    // The v1 line "4:cpu,cpuacct:/x" leads to /sys/fs/cgroup/cpu,cpuacct/x, and a v2 line "0::/x"
    // to /sys/fs/cgroup/x.
    const std::string mount = unified ? std::string(cgroupMount)
                                      : std::string(cgroupMount) + "/" + std::string(controllers);
    std::optional<unsigned> smallest;
    for (const std::string& folder : selfAndAncestors(path)) {
        // Starts empty for each folder, so one without quota files adds nothing and the walk goes
        // on upwards. With 4 CPUs on the cgroup and 2 on its parent, the result is 2.
        std::optional<unsigned> limit;
        if (unified) {
            if (const auto text = read(mount + folder + "/cpu.max")) limit = cpuMaxLimit(*text);
        } else {
            const auto quota = read(mount + folder + "/cpu.cfs_quota_us");
            const auto period = read(mount + folder + "/cpu.cfs_period_us");
            if (quota && period) limit = cfsQuotaLimit(*quota, *period);
        }
        if (limit && (!smallest || *limit < *smallest)) smallest = limit;
    }
    return smallest;
}

std::optional<std::string> readRealFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    // Read to the end rather than by size, since files under /proc report a size of 0.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

struct CpuSetFree {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};

// The CPUs in the calling thread's affinity mask. The kernel refuses a mask smaller than its
// own count of possible CPUs, which no constant bounds, so the mask grows until it fits.
std::optional<unsigned> affinityCpus() {
    for (int cpus = 1024; cpus <= (1 << 22); cpus *= 2) {
        const std::unique_ptr<cpu_set_t, CpuSetFree> set(CPU_ALLOC(cpus));
        if (!set) return std::nullopt;
        // The size is in bytes, as the _S macros and the system call expect: 1024 CPUs take 128.
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set.get());
        if (::sched_getaffinity(0, size, set.get()) == 0)
            return static_cast<unsigned>(CPU_COUNT_S(size, set.get()));
        // EINVAL is the answer to a mask that is too small, and the only one worth another try
        // with twice the room.
        if (errno != EINVAL) return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<unsigned> cpuMaxLimit(std::string_view cpuMax) {
    const std::string_view text = trimmed(cpuMax);
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view quota = text.substr(0, blank);
    // Looked for before parsing, as "max" stands where a number would: "max 100000" has no limit,
    // "200000 100000" allows 2 CPUs.
    if (quota == "max") return std::nullopt;
    const auto quotaValue = wholeNumber<std::int64_t>(quota);
    const auto periodValue = wholeNumber<std::int64_t>(trimmed(text.substr(blank + 1)));
    if (!quotaValue || !periodValue) return std::nullopt;
    return quotaOverPeriod(*quotaValue, *periodValue);
}

std::optional<unsigned> cfsQuotaLimit(std::string_view quota, std::string_view period) {
    // Parsed as signed, so that v1's -1 gets through to quotaOverPeriod, which takes a negative
    // quota for no limit.
    const auto quotaValue = wholeNumber<std::int64_t>(trimmed(quota));
    const auto periodValue = wholeNumber<std::int64_t>(trimmed(period));
    if (!quotaValue || !periodValue) return std::nullopt;
    return quotaOverPeriod(*quotaValue, *periodValue);
}

std::optional<unsigned> cgroupCpuLimit(std::string_view procSelfCgroup, const ReadText& read) {
    std::optional<unsigned> smallest;
    while (!procSelfCgroup.empty()) {
        const auto end = procSelfCgroup.find('\n');
        const auto limit = lineLimit(procSelfCgroup.substr(0, end), read);
        // A system may have v1 and v2 hierarchies side by side, and each can bound the process, so
        // the smallest limit of all lines counts.
        if (limit && (!smallest || *limit < *smallest)) smallest = limit;
        if (end == std::string_view::npos) break;
        procSelfCgroup.remove_prefix(end + 1);
    }
    return smallest;
}

unsigned allowedCpus() {
    unsigned cpus = affinityCpus().value_or(std::thread::hardware_concurrency());
    if (const auto cgroups = readRealFile("/proc/self/cgroup"))
        if (const auto limit = cgroupCpuLimit(*cgroups, readRealFile))
            cpus = std::min(cpus, *limit);
    // hardware_concurrency may return 0 when it cannot tell, and this keeps the promise of at
    // least 1.
    return std::max(cpus, 1u);
}

} // namespace brevlane
