#include "core/pages/FolderFiles.h"

#include "core/pages/JsonListing.h"
#include "core/pages/ScriptPage.h"
#include "core/pages/WaysUp.h"

#include <algorithm>

namespace brevlane {

namespace {

// The page lists the listing and the listing lists the page; past the first round each can
// change the other's size cell only once more.
constexpr int roundsPerFolder = 3;

std::optional<std::uint64_t> listedFileSize(const FolderEntries& entries, const std::string& leaf) {
    const auto found =
        std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == leaf; });
    return found != entries.end() && found->isRealFile() && !found->unreadable
               ? std::optional<std::uint64_t>(found->size)
               : std::nullopt;
}

class FolderBuild {
public:
    FolderBuild(const PagePlan& plan, const FolderInput& folder, const HoldsText& holds)
        : plan_(plan), folder_(folder), holds_(holds),
          adjusted_(withWaysUp(plan.page, plan.top, folder.path, plan.base, plan.kind,
                               plan.publish)) {}

    FolderFiles run() {
        FolderFiles files;
        files.pageListed = !folder_.rules.excluded(plan_.leaf, false);
        files.listingListed = plan_.publish.json && !folder_.rules.excluded(plan_.jsonLeaf, false);
        const std::uint64_t listingWas =
            listedFileSize(folder_.entries, plan_.jsonLeaf).value_or(0);
        if (plan_.publish.json) {
            auto text = listing();
            if (!text)
                files.listingFailure = text.error();
            else if (!onDisk(plan_.jsonLeaf, *text))
                files.listing = std::move(*text);
        }
        FolderEntries& entries = folder_.entries;
        for (int round = 0; round < roundsPerFolder; ++round) {
            std::optional<Entry> listingBefore;
            const bool listingIn = files.listing && files.listingListed;
            if (listingIn)
                listingBefore =
                    putEntry(entries, newFile(plan_.jsonLeaf, files.listing->size(), folder_.now));
            files.page = page(files.pageListed);
            if (listingIn) takeBackEntry(entries, plan_.jsonLeaf, listingBefore);
            if (!plan_.publish.json || files.listingFailure || !files.page.text ||
                files.page.unchanged || !files.pageListed)
                break;
            // The listing as it lists the page once written.
            const auto pageBefore =
                putEntry(entries, newFile(plan_.leaf, files.page.bytes, folder_.now));
            auto text = listing();
            takeBackEntry(entries, plan_.leaf, pageBefore);
            if (!text) {
                files.listingFailure = text.error();
                files.listing.reset();
                break;
            }
            if (files.listing ? *text == *files.listing : onDisk(plan_.jsonLeaf, *text)) break;
            files.listing = std::move(*text);
        }
        if (files.page.text && !files.page.unchanged && files.pageListed)
            files.added += files.page.bytes - files.page.listed;
        if (files.listing && files.listingListed) files.added += files.listing->size() - listingWas;
        return files;
    }

private:
    const PageSettings& settings() const { return adjusted_ ? *adjusted_ : plan_.page; }

    SettledPage page(bool listsItself) {
        if (plan_.scripts) return scriptPage();
        const BuildPage build = [&](const FolderEntries& listed) {
            return staticPageText(settings(), listed, folder_.path, plan_.base, plan_.kind,
                                  plan_.page.cFileSize, plan_.page.cDateFileCreated,
                                  folder_.sizeOf,
                                  DateCells{plan_.publish.date,
                                            plan_.times,
                                            {plan_.leaf, plan_.jsonLeaf},
                                            plan_.publish.pastUnreadable});
        };
        const PageHolds holdsPage = [&](const std::string& text) {
            return holds_(plan_.leaf, text);
        };
        return settlePage(folder_.entries, plan_.leaf, folder_.now, build, holdsPage,
                          listsItself);
    }

    // A script page lists its folder when it is served: its text depends on the folder's
    // path and rules alone.
    SettledPage scriptPage() {
        SettledPage page;
        page.listed = listedFileSize(folder_.entries, plan_.leaf).value_or(0);
        std::string text =
            scriptPageText(settings(), folder_.path, plan_.base, plan_.kind, plan_.page.cFileSize,
                           plan_.page.cDateFileCreated, plan_.publish.date, &folder_.rules);
        page.bytes = text.size();
        const auto same = holds_(plan_.leaf, text);
        if (!same) {
            page.text = std::unexpected(same.error());
            return page;
        }
        page.unchanged = *same;
        if (page.unchanged) text.clear();
        page.text = std::move(text);
        return page;
    }

    std::expected<std::string, Failure> listing() const {
        return jsonListingText(plan_.page, folder_.entries, folder_.path,
                               plan_.below(folder_.path), plan_.base, plan_.kind, plan_.jsonLeaf,
                               folder_.sizeOf, plan_.publish.pastUnreadable);
    }

    // Whether the file stands on disk as `text`, as its listed size first tells.
    bool onDisk(const std::string& leaf, const std::string& text) const {
        const auto size = listedFileSize(folder_.entries, leaf);
        if (!size || *size != text.size()) return false;
        const auto same = holds_(leaf, text);
        return same && *same;
    }

    const PagePlan& plan_;
    const FolderInput& folder_;
    const HoldsText& holds_;
    const std::optional<PageSettings> adjusted_;
};

} // namespace

PagePlan PagePlan::of(PageSettings page, const RunSettings& run, PublishOptions publish) {
    PagePlan plan;
    plan.times = wantsTimes(page);
    plan.page = std::move(page);
    plan.base = run.FileName;
    plan.kind = run.CodeSelect.text();
    plan.scripts = !run.CodeSelect.isStatic();
    plan.publish = publish;
    plan.top = run.Address.ends_with('/') ? run.Address : run.Address + "/";
    plan.leaf = plan.base + "." + plan.kind;
    plan.jsonLeaf = plan.base + ".json";
    return plan;
}

std::string PagePlan::below(const std::string& folder) const {
    return folder.substr(std::min(folder.size(), top.size()));
}

FolderFiles buildFolderFiles(const PagePlan& plan, const FolderInput& folder,
                             const HoldsText& holds) {
    return FolderBuild(plan, folder, holds).run();
}

} // namespace brevlane
