#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace brevlane::testing {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevlane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code error;
    // Pages made read-only by a test must not keep the folder from going.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink()) ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
    }
    std::filesystem::remove_all(path_, error);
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
