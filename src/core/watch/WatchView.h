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
    // A folder that cannot be read, where watching goes on past it: listed without a size, no
    // page of its own (told once, until it can be read again).
    virtual void folderNotPaged(const std::string& page, const Failure& failure) {
        pageFailed(page, failure);
    }
    // A folder of the tree cannot be watched (other than for the watch limit), so changes in it
    // go unseen until a change next to it has it listed again.
    virtual void folderUnwatched(const std::string& folder, int error) = 0;
    // An ignore file (named by the failure) could not be read: its folder keeps the rules it
    // had, and a folder new to the watch is not listed, until it can be read.
    virtual void ignoreFileFailed(const Failure& failure) = 0;
};

} // namespace brevlane
