#pragma once

#include "core/platform/Failure.h"

#include <string>

namespace brevlane {

// What watch mode tells its user. Calls come as the pages are written.
class WatchView {
public:
    virtual ~WatchView() = default;

    // The page at `path` was written anew after a change.
    virtual void pageUpdated(const std::string& path) = 0;
    // The page at `path` could not be built or written; it is tried again at the folder's next
    // change.
    virtual void pageFailed(const std::string& path, const Failure& failure) = 0;
    // A folder of the tree cannot be watched (other than for the watch limit), so changes in it
    // go unseen until a change next to it has it listed again.
    virtual void folderUnwatched(const std::string& folder, int error) = 0;
};

} // namespace brevlane
