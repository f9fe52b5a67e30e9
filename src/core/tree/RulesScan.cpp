/*
 * Walks the folders under a start path and loads the ignore files met there into the shared rules.
 * The calling thread and its helpers run the same loop: take a folder, visit it without the lock,
 * and hand back the subfolders it leads to. A folder's ignore file is learnt before its subfolders
 * are handed out, so whichever thread takes one finds the rules from above in place.
 */
#include "core/tree/RulesScan.h"

#include "core/platform/HelperThreads.h"
#include "core/platform/SharedWork.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace brevlane {

namespace {

class Scan {
public:
    Scan(FileSystem& fs, TreeRules& rules, const std::string& start)
        : fs_(fs), rules_(rules), work_(start) {}

    // Takes folders until every folder is listed; several threads may work at once.
    void work() {
        std::unique_lock lock(work_.mutex());
        while (auto turn = work_.take(lock)) {
            lock.unlock();
            std::vector<std::string> found = visit(turn->item);
            lock.lock();
            // Handed over before the turn is finished, so that the folder does not count as done
            // while its subfolders are still unknown to the work list.
            for (std::string& below : found)
                work_.give(std::move(below));
            turn->finished();
        }
    }

    void stop() { work_.stop(); }

private:
    // Learns the folder's ignore file; the subfolders the rules let the walk enter.
    std::vector<std::string> visit(const std::string& folder) {
        std::vector<std::string> found;
        auto names = fs_.listNames(folder);
        if (!names) return found;
        const bool hasFile = std::ranges::any_of(
            *names, [](const ListedName& listed) { return listed.name == ignoreFileName; });
        // Without its rules nothing tells which subfolders are private, so none is entered.
        if (auto learnt = rules_.learn(folder, hasFile); !learnt) {
            rules_.noteFailure(learnt.error());
            return found;
        }
        const FolderRules inForce = rules_.rulesFor(folder);
        for (const ListedName& listed : *names) {
            bool folderEntry = listed.type == ListedType::Folder;
            if (listed.type == ListedType::Unknown) {
                auto entry = fs_.readEntry(folder, listed.name);
                folderEntry = entry && *entry && (*entry)->isRealFolder();
            }
            if (folderEntry && !inForce.excluded(listed.name, true))
                found.push_back(folder + listed.name + "/");
        }
        return found;
    }

    FileSystem& fs_;
    TreeRules& rules_;
    SharedWork<std::string> work_;
};

} // namespace

void scanRules(FileSystem& fs, TreeRules& rules, const std::string& start, unsigned jobs) {
    Scan scan(fs, rules, start);
    // With 4 jobs this asks for 3 helpers, the caller being the fourth; 0 and 1 ask for none, and
    // the test keeps 0 - 1 from wrapping round.
    HelperThreads helpers(
        jobs > 1 ? jobs - 1 : 0, [&scan] { scan.work(); }, [&scan] { scan.stop(); });
    scan.work();
    helpers.finish();
}

} // namespace brevlane
