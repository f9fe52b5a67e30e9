#include "TempDir.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace brevlane::testing {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevlane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

namespace {

// Removes everything below the open folder `top`, one folder open at a time and never by
// whole path, so trees deeper than PATH_MAX or than the descriptor limit go too.
void emptyFolderAt(int top) {
    std::vector<std::string> names; // the folders entered below `top`
    int current = ::dup(top);
    while (current >= 0) {
        ::fchmod(current, 0755); // a test may have taken the write bit away
        DIR* dir = ::fdopendir(current);
        if (dir == nullptr) {
            ::close(current);
            return;
        }
        std::string subfolder;
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                subfolder = name;
                break;
            }
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
        if (!subfolder.empty()) {
            current =
                ::openat(::dirfd(dir), subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            ::closedir(dir);
            if (current < 0) return;
            names.push_back(subfolder);
            continue;
        }
        if (names.empty()) {
            ::closedir(dir);
            return;
        }
        current = ::openat(::dirfd(dir), "..", O_RDONLY | O_DIRECTORY);
        ::closedir(dir);
        if (current >= 0) ::unlinkat(current, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
}

} // namespace

TempDir::~TempDir() {
    const int top = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (top >= 0) {
        emptyFolderAt(top);
        ::close(top);
    }
    ::rmdir(path_.c_str());
}

void TempDir::makeFolder(const std::string& relative) const {
    std::error_code error;
    std::filesystem::create_directories(path_ + relative, error);
    ASSERT_FALSE(error) << relative << ": " << error.message();
}

void TempDir::writeFile(const std::string& relative, const std::string& content) const {
    std::ofstream out(path_ + relative, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << "cannot write " << relative;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace brevlane::testing
