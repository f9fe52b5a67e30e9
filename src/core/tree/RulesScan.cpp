#include "core/tree/RulesScan.h"

#include "core/platform/HelperThreads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace brevlane {

namespace {

class Scan {
public:
    Scan(FileSystem& fs, TreeRules& rules, const std::string& start)
        : fs_(fs), rules_(rules), pending_{start} {}

    // Takes folders until every folder is listed; several threads may work at once.
    void work() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return stopped_ || !pending_.empty() || active_ == 0; });
            if (stopped_ || pending_.empty()) return;
            const std::string folder = std::move(pending_.back());
            pending_.pop_back();
            ++active_;
            lock.unlock();
            // Whatever way the folder's turn ends, the others stop waiting for it; a throw
            // stops the scan.
            struct Active {
                Scan& scan;
                std::unique_lock<std::mutex>& lock;
                bool done = false;
                ~Active() {
                    if (!lock.owns_lock()) lock.lock();
                    --scan.active_;
                    if (!done) scan.stopped_ = true;
                    scan.changed_.notify_all();
                }
            } active{*this, lock};
            std::vector<std::string> found = visit(folder);
            lock.lock();
            for (std::string& below : found)
                pending_.push_back(std::move(below));
            active.done = true;
        }
    }

    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    // Learns the folder's ignore file; the subfolders the rules let the walk enter.
    std::vector<std::string> visit(const std::string& folder) {
        std::vector<std::string> found;
        auto names = fs_.listNames(folder);
        if (!names) return found;
        const bool hasFile = std::ranges::any_of(
            *names, [](const ListedName& listed) { return listed.name == ignoreFileName; });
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
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pending_;
    unsigned active_ = 0;
    bool stopped_ = false;
};

} // namespace

void scanRules(FileSystem& fs, TreeRules& rules, const std::string& start, unsigned jobs) {
    Scan scan(fs, rules, start);
    HelperThreads helpers(
        jobs > 1 ? jobs - 1 : 0, [&scan] { scan.work(); }, [&scan] { scan.stop(); });
    scan.work();
    helpers.finish();
}

} // namespace brevlane
