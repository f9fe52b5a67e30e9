// The least any listing generator must do, to measure Brevlane against the machine: one statx
// of every entry, and per folder one whole-file write of about a page's size into a temporary
// file that is renamed over "floor.html". With --jobs N, N threads share the folders, each
// taking the next folder any thread found: the floor for a run of N jobs. With --read NAME,
// each folder's file NAME is read whole instead (what a run over a settled tree must do).
//   floor [--jobs N] [--read NAME] DIR
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Bytes a page takes: the default start and end templates, and a row per entry.
constexpr std::size_t templateBytes = 5300;
constexpr std::size_t rowBytes = 330;

struct Counts {
    long folders = 0;
    long entries = 0;
};

// Folders found and not yet taken, shared by the threads. A thread waits while others may
// still find some; when none is left and none is being read, all are done.
class Folders {
public:
    explicit Folders(std::string root) { waiting_.push_back(std::move(root)); }

    bool take(std::string& folder) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || !waiting_.empty() || reading_ == 0; });
        if (failed_ || waiting_.empty()) return false;
        folder = std::move(waiting_.back());
        waiting_.pop_back();
        ++reading_;
        return true;
    }
    void done(std::vector<std::string>& found, bool ok) {
        {
            const std::lock_guard lock(mutex_);
            for (std::string& name : found)
                waiting_.push_back(std::move(name));
            --reading_;
            if (!ok) failed_ = true;
        }
        changed_.notify_all();
    }
    bool failed() const { return failed_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> waiting_;
    int reading_ = 0;
    bool failed_ = false;
};

// One folder: its entries described, its page written and renamed; its subfolders' paths
// go to `found`.
bool visit(const std::string& folder, const char* readName, std::vector<std::string>& found,
           Counts& counts) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    DIR* dir = ::fdopendir(dirFd);
    std::size_t rows = 0;
    while (const dirent* item = ::readdir(dir)) {
        if (item->d_name[0] == '.' &&
            (item->d_name[1] == '\0' || (item->d_name[1] == '.' && item->d_name[2] == '\0')))
            continue;
        struct statx info {};
        if (::statx(dirFd, item->d_name, AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &info) != 0)
            continue;
        ++rows;
        if (S_ISDIR(info.stx_mode)) found.push_back(folder + item->d_name + "/");
    }
    if (readName != nullptr) {
        const int in = ::openat(dirFd, readName, O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        while (in >= 0 && ::read(in, buffer, sizeof buffer) > 0) {
        }
        if (in >= 0) ::close(in);
        ::closedir(dir);
        ++counts.folders;
        counts.entries += static_cast<long>(rows);
        return true;
    }
    const std::string page(templateBytes + rows * rowBytes, 'x');
    const int out = ::openat(dirFd, ".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, page.data(), page.size()) != static_cast<ssize_t>(page.size()) ||
        ::close(out) != 0 || ::renameat(dirFd, ".floor.tmp", dirFd, "floor.html") != 0) {
        std::perror(folder.c_str());
        ::closedir(dir);
        return false;
    }
    ::closedir(dir);
    ++counts.folders;
    counts.entries += static_cast<long>(rows);
    return true;
}

void work(Folders& folders, const char* readName, Counts& counts) {
    std::string folder;
    std::vector<std::string> found;
    while (folders.take(folder)) {
        found.clear();
        const bool ok = visit(folder, readName, found, counts);
        folders.done(found, ok);
    }
}

} // namespace

int main(int argc, char** argv) {
    int jobs = 1;
    const char* readName = nullptr;
    int at = 1;
    for (; at + 1 < argc; at += 2) {
        if (std::strcmp(argv[at], "--jobs") == 0)
            jobs = std::atoi(argv[at + 1]);
        else if (std::strcmp(argv[at], "--read") == 0)
            readName = argv[at + 1];
        else
            break;
    }
    if (argc != at + 1 || jobs < 1) {
        std::fprintf(stderr, "usage: floor [--jobs N] [--read NAME] DIR\n");
        return 2;
    }
    std::string root = argv[at];
    if (!root.ends_with('/')) root += '/';
    Folders folders(root);
    std::vector<Counts> counts(static_cast<std::size_t>(jobs));
    {
        std::vector<std::jthread> threads;
        for (int i = 1; i < jobs; ++i)
            threads.emplace_back(
                [&, i] { work(folders, readName, counts[static_cast<std::size_t>(i)]); });
        work(folders, readName, counts[0]);
    }
    if (folders.failed()) return 1;
    Counts total;
    for (const Counts& part : counts) {
        total.folders += part.folders;
        total.entries += part.entries;
    }
    std::printf("%ld folders, %ld entries\n", total.folders, total.entries);
    return 0;
}
