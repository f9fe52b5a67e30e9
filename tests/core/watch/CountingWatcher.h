#pragma once

#include "core/watch/FolderWatcher.h"

#include <map>
#include <string>

namespace brevlane::testing {

// Hands out watch ids and remembers them by folder, so a test can send notices.
class CountingWatcher final : public FolderWatcher {
public:
    std::expected<int, Failure> addWatch(const std::string& folder, int) override {
        byFolder[folder] = ++next_;
        return next_;
    }
    void removeWatch(int) override {}
    std::map<std::string, int> byFolder;

private:
    int next_ = 0;
};

} // namespace brevlane::testing
