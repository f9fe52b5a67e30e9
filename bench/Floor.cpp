// The least any listing generator must do, to measure Brevlane against the machine: one statx
// of every entry, and per folder one whole-file write of about a page's size into a temporary
// file that is renamed over "floor.html".
//   floor DIR
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

bool walk(const std::string& folder, Counts& counts) {
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    DIR* dir = ::fdopendir(dirFd);
    std::vector<std::string> subfolders;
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
        if (S_ISDIR(info.stx_mode)) subfolders.emplace_back(item->d_name);
    }
    const std::string page(templateBytes + rows * rowBytes, 'x');
    const int out = ::openat(dirFd, ".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || ::write(out, page.data(), page.size()) != static_cast<ssize_t>(page.size()) ||
        ::close(out) != 0 || ::renameat(dirFd, ".floor.tmp", dirFd, "floor.html") != 0) {
        std::perror(folder.c_str());
        return false;
    }
    ::closedir(dir);
    ++counts.folders;
    counts.entries += static_cast<long>(rows);
    for (const std::string& name : subfolders)
        if (!walk(folder + name + "/", counts)) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor DIR\n");
        return 2;
    }
    std::string root = argv[1];
    if (!root.ends_with('/')) root += '/';
    Counts counts;
    if (!walk(root, counts)) return 1;
    std::printf("%ld folders, %ld entries\n", counts.folders, counts.entries);
    return 0;
}
