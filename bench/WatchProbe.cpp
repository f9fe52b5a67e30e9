// Measures brevlane-cli --watch on a tree whose pages have settled (bench/watch runs it).
//   watch-probe CLI TREE SETTLE_MS ROUNDS
// Prints "key value" lines:
//   full_cpu_s        CPU time (user + system) of a full run over the settled tree, median
//   append_latency_ms time from appending to a file in a deepest folder until the top folder's
//                     page is replaced (pages are written deepest first, so it is the last),
//                     median over ROUNDS
//   append_cpu_ms     CPU time the watcher spent on that change, median
//   burst_cpu_s       CPU time the watcher spent on 100 new folders of 100 files each
//   burst_full_cpu_s  CPU time of a full run over the tree after the burst, median
//   peak_rss_kib      the watcher's peak resident memory (VmHWM), first run included
// The watcher's CPU time is read from /proc/PID/schedstat (nanoseconds), a full run's from
// wait4's resource usage.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "watch-probe: %s\n", what.c_str());
    std::exit(1);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[(values.size() - 1) / 2];
}

// Runs the command, waits for it, and gives its CPU seconds.
double cpuOfRun(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        fail("the full run failed");
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double medianFullRunCpu(const std::string& cli, const std::string& tree, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(cpuOfRun({cli, "-q", tree}));
    return median(times);
}

std::uint64_t cpuNanoseconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    std::uint64_t onCpu = 0;
    in >> onCpu;
    return onCpu;
}

long statusKib(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(key + ":")) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Waits until the process has used no CPU for `quiet`.
void waitIdle(pid_t pid, std::chrono::milliseconds quiet) {
    std::uint64_t last = cpuNanoseconds(pid);
    auto since = Clock::now();
    const auto limit = Clock::now() + 120s;
    while (Clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
        const std::uint64_t now = cpuNanoseconds(pid);
        if (now != last) {
            last = now;
            since = Clock::now();
        } else if (Clock::now() - since >= quiet) {
            return;
        }
    }
    fail("the watcher never went idle");
}

// A regular file (not a page) in one of the deepest folders.
std::string deepFile(const std::string& tree) {
    std::string best;
    int bestDepth = -1;
    std::vector<std::pair<std::string, int>> pending{{tree, 0}};
    while (!pending.empty()) {
        auto [folder, depth] = pending.back();
        pending.pop_back();
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) continue;
        std::vector<std::string> names;
        while (const dirent* item = ::readdir(dir))
            names.emplace_back(item->d_name);
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (name == "." || name == ".." || name == "index.html") continue;
            const std::string path = folder + "/" + name;
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode))
                pending.emplace_back(path, depth + 1);
            else if (S_ISREG(info.st_mode) && depth > bestDepth) {
                best = path;
                bestDepth = depth;
            }
        }
    }
    if (best.empty()) fail("no file in the tree");
    return best;
}

// Waits for the top folder's page to be put in place; false after `limit`.
bool waitForTopPage(int inotify, std::chrono::milliseconds limit) {
    alignas(inotify_event) char buffer[4096];
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd waiting{inotify, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) continue;
        const ssize_t got = ::read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_MOVED_TO) && event->len > 0 &&
                std::strcmp(event->name, "index.html") == 0)
                return true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return false;
}

void writeFile(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot write " + path);
    const std::string bytes(size, 'b');
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        fail("cannot write " + path);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) fail("usage: watch-probe CLI TREE SETTLE_MS ROUNDS");
    const std::string cli = argv[1];
    const std::string tree = argv[2];
    const std::string settle = argv[3];
    const int rounds = std::atoi(argv[4]);

    std::printf("full_cpu_s %.4f\n", medianFullRunCpu(cli, tree, rounds));

    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) fail("pipe");
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(errPipe[1], 2);
        ::execl(cli.c_str(), cli.c_str(), "--watch", "--settle", settle.c_str(), tree.c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(errPipe[1]);
    std::string err;
    char chunk[512];
    while (err.find("watching") == std::string::npos) {
        const ssize_t got = ::read(errPipe[0], chunk, sizeof chunk);
        if (got <= 0) fail("the watcher ended: " + err);
        err.append(chunk, static_cast<std::size_t>(got));
    }
    waitIdle(watcher, 500ms);

    // (a) one file appended deep in the tree
    const std::string file = deepFile(tree);
    const int inotify = ::inotify_init1(IN_CLOEXEC);
    if (::inotify_add_watch(inotify, tree.c_str(), IN_MOVED_TO) < 0) fail("inotify");
    std::vector<double> latencies;
    std::vector<double> cpus;
    for (int round = 0; round < rounds; ++round) {
        const std::uint64_t before = cpuNanoseconds(watcher);
        const auto start = Clock::now();
        {
            std::ofstream out(file, std::ios::app);
            out << "appended\n";
        }
        if (!waitForTopPage(inotify, 10s)) fail("no page after appending to " + file);
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        waitIdle(watcher, 300ms);
        cpus.push_back(static_cast<double>(cpuNanoseconds(watcher) - before) / 1e6);
    }
    std::printf("append_file %s\n", file.c_str());
    std::printf("append_latency_ms %.1f\n", median(latencies));
    std::printf("append_latency_max_ms %.1f\n",
                *std::max_element(latencies.begin(), latencies.end()));
    std::printf("append_cpu_ms %.2f\n", median(cpus));

    // (b) a burst of 100 new folders of 100 files each, in the top folder
    const std::uint64_t before = cpuNanoseconds(watcher);
    for (int folder = 0; folder < 100; ++folder) {
        const std::string path = tree + "/burst" + std::to_string(folder);
        if (::mkdir(path.c_str(), 0755) != 0) fail("cannot make " + path);
        for (int i = 0; i < 100; ++i)
            writeFile(path + "/file" + std::to_string(i) + ".txt", 100 + i);
    }
    waitIdle(watcher, 1000ms);
    struct stat page {};
    if (::stat((tree + "/burst99/index.html").c_str(), &page) != 0)
        fail("the burst's last folder got no page");
    std::printf("burst_cpu_s %.4f\n", static_cast<double>(cpuNanoseconds(watcher) - before) / 1e9);
    std::printf("peak_rss_kib %ld\n", statusKib(watcher, "VmHWM"));
    std::printf("rss_kib %ld\n", statusKib(watcher, "VmRSS"));

    ::kill(watcher, SIGTERM);
    int status = 0;
    ::waitpid(watcher, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the watcher did not stop cleanly");
    std::printf("burst_full_cpu_s %.4f\n", medianFullRunCpu(cli, tree, rounds));
    return 0;
}
