#include "core/checksums/LocalHashing.h"

#include "core/checksums/ParallelHashing.h"
#include "core/checksums/Sha256SumsText.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace brevlane {

std::size_t LocalHashing::takeHelpers(std::size_t wanted) {
    std::size_t spare = spare_.load();
    std::size_t taken = 0;
    do {
        taken = std::min(spare, wanted);
    } while (taken > 0 && !spare_.compare_exchange_weak(spare, spare - taken));
    return taken;
}

FolderSums LocalHashing::sumsOf(const std::string& folder, const HeldFolder* held,
                                std::span<const std::string> names) {
    (void)held; // the descriptor comes from the file system's own confined lookup
    FolderSums sums;
    if (names.empty()) return sums;
    auto fd = fs_.openFolder(folder);
    // A folder that cannot be opened now has no digests to give (its files get none).
    if (!fd || !fd->valid()) return sums;
    std::vector<FileToHash> files;
    files.reserve(names.size());
    for (const std::string& name : names)
        files.push_back(FileToHash{fd->get(), name});

    // A thread started per folder costs more than a settled folder's cache lookups; a few
    // files share the run's threads with the other folders being built meanwhile.
    constexpr std::size_t filesPerHelper = 16;
    const std::size_t helpers = takeHelpers((names.size() - 1) / filesPerHelper);
    struct GiveBack {
        std::atomic<std::size_t>& spare;
        std::size_t count;
        ~GiveBack() { spare += count; }
    } giveBack{spare_, helpers};
    const auto answers = hashFiles(files, cache_, ParallelHashOptions{.threads = 1 + helpers});

    std::vector<SumsEntry> entries;
    entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& answer = answers[i];
        if (!answer || !answer->digest) continue;
        (answer->fromCache ? reused_ : read_) += 1;
        entries.push_back(SumsEntry{names[i], *answer->digest});
        sums.digests.emplace(names[i], hexOf(*answer->digest));
    }
    sums.text = sha256SumsText(entries);
    return sums;
}

void LocalHashing::startRound(std::int64_t nowSeconds) {
    if (cache_ != nullptr)
        cache_->restart(std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds)));
}

} // namespace brevlane
