/*
 * Takes the gathered folders and walks down from each depth first, on a stack of its own, telling
 * `events` of the files found.
 */
#include "core/run/StaleFiles.h"

#include <algorithm>

namespace brevlane {

void StaleFiles::settleUp(FileSystem& fs, const std::vector<std::string>& leaves, bool remove,
                          RunEvents& events) {
    std::vector<std::string> pending;
    {
        // Held only while the list is taken, so no file system call keeps a thread waiting in
        // leftOut.
        const std::lock_guard lock(mutex_);
        pending = std::move(folders_);
    }
    // In walk order: deepest last, each folder before what lies below it.
    std::ranges::sort(pending, std::greater<>());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        bool held = false;
        for (const std::string& leaf : leaves) {
            if (!fs.holdsOwnFile(folder, leaf)) continue;
            held = true;
            bool removed = false;
            if (remove) {
                auto gone = fs.removeOwnFile(folder, leaf);
                removed = gone && *gone;
            }
            // A removal that fails is still told of, with `removed` false.
            events.staleFileFound(folder + leaf, removed);
        }
        if (!held && !remove) continue;
        auto below = fs.listSubfolders(folder);
        if (!below) continue;
        // The back is popped first, so names go on in reverse: of a and b, a is visited next.
        for (auto name = below->rbegin(); name != below->rend(); ++name)
            pending.push_back(folder + *name + "/");
    }
}

} // namespace brevlane
