#pragma once

#include <filesystem>
#include <string>

namespace brevlane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. `path()` ends with "/".
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + relative
    std::string operator/(const std::string& relative) const { return path_ + relative; }

    // Helpers that fail the calling test when the disk refuses.
    void makeFolder(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& content) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

} // namespace brevlane::testing
