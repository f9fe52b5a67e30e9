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
                                std::span<const FileToSum> files) {
    (void)held; // the descriptor comes from the file system's own confined lookup
    FolderSums sums;
    if (files.empty()) return sums;
    // The listing's statx gave every part of a stamp: a file the cache knows by it is neither
    // opened nor looked up by name again, and a settled folder is not even opened.
    std::vector<std::optional<Sha256Digest>> digests(files.size());
    if (cache_ != nullptr) {
        std::vector<std::optional<FileStamp>> stamps;
        stamps.reserve(files.size());
        for (const FileToSum& file : files)
            stamps.push_back(file.listed);
        cache_->findEach(stamps, digests);
    }
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (digests[i])
            ++reused_;
        else
            unknown.push_back(i);
    }
    if (!unknown.empty()) readFiles(folder, files, unknown, digests);

    std::vector<SumsEntry> entries;
    entries.reserve(files.size());
    sums.digests.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!digests[i]) continue;
        entries.push_back(SumsEntry{files[i].name, *digests[i]});
        sums.digests.emplace(files[i].name, hexOf(*digests[i]));
    }
    sums.text = sha256SumsText(entries);
    return sums;
}

void LocalHashing::readFiles(const std::string& folder, std::span<const FileToSum> files,
                             std::span<const std::size_t> at,
                             std::vector<std::optional<Sha256Digest>>& digests) {
    auto fd = fs_.openFolder(folder);
    // A folder that cannot be opened now has no digests to give (its files get none).
    if (!fd || !fd->valid()) return;
    std::vector<FileToHash> toHash;
    toHash.reserve(at.size());
    for (const std::size_t i : at)
        toHash.push_back(FileToHash{fd->get(), files[i].name});

    // A thread started per folder costs more than a settled folder's cache lookups; a few
    // files share the run's threads with the other folders being built meanwhile.
    constexpr std::size_t filesPerHelper = 16;
    const std::size_t helpers = takeHelpers((toHash.size() - 1) / filesPerHelper);
    struct GiveBack {
        std::atomic<std::size_t>& spare;
        std::size_t count;
        ~GiveBack() { spare += count; }
    } giveBack{spare_, helpers};
    const auto answers = hashFiles(toHash, cache_, ParallelHashOptions{.threads = 1 + helpers});
    for (std::size_t k = 0; k < at.size(); ++k) {
        const auto& answer = answers[k];
        if (!answer || !answer->digest) continue;
        (answer->fromCache ? reused_ : read_) += 1;
        digests[at[k]] = answer->digest;
    }
}

void LocalHashing::startRound(std::int64_t nowSeconds) {
    if (cache_ != nullptr)
        cache_->restart(std::chrono::system_clock::time_point(std::chrono::seconds(nowSeconds)));
}

} // namespace brevlane
