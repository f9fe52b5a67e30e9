#include "core/rules/TreeRulesScan.h"

#include <algorithm>

namespace brevlane {

void learnTreeRules(FileSystem& fs, TreeRules& rules, const std::string& start) {
    std::vector<std::string> pending{start};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        auto names = fs.listNames(folder);
        if (!names) continue;
        const bool hasFile = std::ranges::any_of(
            *names, [](const ListedName& listed) { return listed.name == ignoreFileName; });
        if (auto learnt = rules.learn(folder, hasFile); !learnt) {
            rules.noteFailure(learnt.error());
            continue;
        }
        const FolderRules inForce = rules.rulesFor(folder);
        for (const ListedName& listed : *names) {
            bool folderEntry = listed.type == ListedType::Folder;
            if (listed.type == ListedType::Unknown) {
                auto entry = fs.readEntry(folder, listed.name);
                folderEntry = entry && *entry && (*entry)->isRealFolder();
            }
            if (folderEntry && !inForce.excluded(listed.name, true))
                pending.push_back(folder + listed.name + "/");
        }
    }
}

} // namespace brevlane
