#include "core/pages/FolderFiles.h"

#include "core/pages/JsonListing.h"
#include "core/pages/ReadmeChoice.h"
#include "core/pages/ReadmePlace.h"
#include "core/pages/ScriptPage.h"
#include "core/pages/WaysUp.h"
#include "core/platform/PathFromNames.h"
#include "core/settings/FileTypeList.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace brevlane {

namespace {

// A few rounds reach the size a page states of itself (its length can gain a digit once); the
// cap only guards against a builder that never settles.
constexpr int roundsPerPage = 4;

FolderEntries::iterator findLeaf(FolderEntries& entries, const std::string& leaf) {
    return std::ranges::find_if(entries, [&](const Entry& entry) { return entry.name == leaf; });
}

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
          adjusted_(
              withWaysUp(plan.page, plan.top, folder.path, plan.base, plan.kind, plan.publish)) {}

    FolderFiles run() {
        FolderFiles files;
        withReadme();
        const std::optional<Entry> sumsBefore = withSums(files);
        settle(files);
        if (files.sums && files.sumsListed) {
            const std::uint64_t sumsWas =
                sumsBefore && sumsBefore->isRealFile() && !sumsBefore->unreadable ? sumsBefore->size
                                                                                  : 0;
            takeBackEntry(folder_.entries, plan_.sumsLeaf, sumsBefore);
            files.added += files.sums->size() - sumsWas;
        }
        return files;
    }

private:
    // The README's HTML in the page's settings, where the templates want it.
    void withReadme() {
        const bool marked = holdsReadmeMark(settings());
        std::string html;
        if (plan_.page.showReadme && folder_.reads && folder_.reads->readFile) html = readmeText();
        // In a script page the README is the page's own text, rendered now, outside any script
        // block: nothing in it may open one.
        if (plan_.scripts) html = scriptPageStaticHtml(html);
        if (html.empty() && !marked) return;
        if (!adjusted_) adjusted_ = plan_.page;
        placeReadme(*adjusted_, html);
    }

    std::string readmeText() const {
        const auto readme = chooseReadme(folder_.entries);
        if (!readme) return {};
        // One over the limit is not read at all.
        if (!readmeShownWhole(readme->size, plan_.readme)) return readmeLinkHtml(readme->name);
        const auto bytes = folder_.reads->readFile(readme->name, plan_.readme.sizeLimit);
        // Listed but not readable now (gone, replaced by a link): a link is all it gets.
        if (!bytes) return readmeLinkHtml(readme->name);
        const std::vector<std::string> place = namesInPath(plan_.below(folder_.path));
        return readmeHtml(*readme, *bytes, place, plan_.readme);
    }

    // Hashes the folder's files; SHA256SUMS, when it is to be written and listed, stands in
    // the entries from here on as it will once written. Returns the entry it replaced.
    std::optional<Entry> withSums(FolderFiles& files) {
        if (!plan_.publish.checksums || !folder_.reads || !folder_.reads->sumsOf) return {};
        const std::vector<FileToSum> toSum = checksummedFiles(plan_, folder_.entries);
        if (toSum.empty()) return {}; // a folder without such files gets no SHA256SUMS
        FolderSums sums = folder_.reads->sumsOf(toSum);
        digests_ = std::move(sums.digests);
        if (sums.text.empty()) return {};
        // A SHA256SUMS this program did not write (a mirror's own, signed upstream) is the
        // folder's file like any other: never replaced.
        const bool present = std::ranges::any_of(
            folder_.entries, [&](const Entry& entry) { return entry.name == plan_.sumsLeaf; });
        const bool listed = !folder_.rules.excluded(plan_.sumsLeaf, false);
        if (present && folder_.reads->compareOwn) {
            const auto state = folder_.reads->compareOwn(plan_.sumsLeaf, sums.text);
            if (state && *state != OwnFileState::Differs) return {};
        } else if (onDisk(plan_.sumsLeaf, sums.text)) {
            return {};
        }
        files.sums = std::move(sums.text);
        files.sumsListed = listed;
        if (!listed) return {};
        return putEntry(folder_.entries, newFile(plan_.sumsLeaf, files.sums->size(), folder_.now));
    }

    const FileDigests* digests() const { return plan_.publish.checksums ? &digests_ : nullptr; }

    void settle(FolderFiles& files) {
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
    }

    const PageSettings& settings() const { return adjusted_ ? *adjusted_ : plan_.page; }

    SettledPage page(bool listsItself) {
        if (plan_.scripts) return scriptPage();
        const BuildPage build = [&](const FolderEntries& listed) {
            return staticPageText(settings(), listed, folder_.path, plan_.base, plan_.kind,
                                  plan_.page.cFileSize, plan_.page.cDateFileCreated, folder_.sizeOf,
                                  DateCells{plan_.publish.date,
                                            plan_.times,
                                            {plan_.leaf, plan_.jsonLeaf},
                                            plan_.publish.pastUnreadable},
                                  digests());
        };
        const PageHolds holdsPage = [&](const std::string& text) {
            return holds_(plan_.leaf, text);
        };
        return settlePage(folder_.entries, plan_.leaf, folder_.now, build, holdsPage, listsItself);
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
        return jsonListingText(plan_.page, folder_.entries, folder_.path, plan_.below(folder_.path),
                               plan_.base, plan_.kind, plan_.jsonLeaf, folder_.sizeOf,
                               plan_.publish.pastUnreadable, digests());
    }

    // Whether the file stands on disk as `text`, as its listed size first tells; one the rules
    // leave out of the listing is compared whole.
    bool onDisk(const std::string& leaf, const std::string& text) const {
        const auto size = listedFileSize(folder_.entries, leaf);
        if (!folder_.rules.excluded(leaf, false) && (!size || *size != text.size())) return false;
        const auto same = holds_(leaf, text);
        return same && *same;
    }

    const PagePlan& plan_;
    const FolderInput& folder_;
    const HoldsText& holds_;
    std::optional<PageSettings> adjusted_;
    FileDigests digests_;
};

} // namespace

Entry newFile(const std::string& leaf, std::uint64_t size, std::int64_t now) {
    Entry file;
    file.name = leaf;
    file.kind = EntryKind::File;
    file.size = size;
    file.created = now;
    file.modified = now;
    return file;
}

std::optional<Entry> putEntry(FolderEntries& entries, const Entry& entry) {
    const auto found = findLeaf(entries, entry.name);
    if (found == entries.end()) {
        entries.push_back(entry);
        sortForListing(entries);
        return std::nullopt;
    }
    return std::exchange(*found, entry);
}

void takeBackEntry(FolderEntries& entries, const std::string& name,
                   const std::optional<Entry>& before) {
    const auto found = findLeaf(entries, name);
    if (found == entries.end()) return;
    if (before)
        *found = *before;
    else
        entries.erase(found);
}

SettledPage settlePage(FolderEntries& entries, const std::string& leaf, std::int64_t now,
                       const BuildPage& build, const PageHolds& holds, bool listsItself) {
    SettledPage page;
    const auto listed = findLeaf(entries, leaf);
    const bool listedFile =
        listsItself && listed != entries.end() && listed->isRealFile() && !listed->unreadable;
    if (listedFile) page.listed = listed->size;

    // As the listing stands: the page when the file on disk holds it already.
    if (listedFile || !listsItself) {
        page.text = build(entries);
        if (!page.text) return page;
        if (!listsItself || page.text->size() == page.listed) {
            const auto same = holds(*page.text);
            if (!same) {
                page.text = std::unexpected(same.error());
                return page;
            }
            if (*same) {
                page.unchanged = true;
                page.bytes = page.listed;
                page.text->clear();
                return page;
            }
        }
        // Left out by the rules: neither listed nor counted.
        if (!listsItself) return page;
    }

    const std::optional<Entry> before = putEntry(entries, newFile(leaf, page.listed, now));
    std::uint64_t size = page.listed;
    for (int round = 0; round < roundsPerPage; ++round) {
        // The last round's text goes first, room and all: a page of a huge folder is not
        // held twice.
        if (page.text) std::string().swap(*page.text);
        page.text = build(entries);
        if (!page.text || page.text->size() == size) break;
        size = page.text->size();
        findLeaf(entries, leaf)->size = size;
    }
    if (page.text) page.bytes = page.text->size();
    takeBackEntry(entries, leaf, before);
    return page;
}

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

std::vector<FileToSum> checksummedFiles(const PagePlan& plan, const FolderEntries& entries) {
    const FileTypeFilter filter(plan.page.FileList);
    std::vector<FileToSum> files;
    for (const Entry& entry : entries) {
        if (!entry.isRealFile() || entry.unreadable || !filter.passes(entry.name)) continue;
        if (entry.name == plan.leaf || entry.name == plan.sumsLeaf ||
            (plan.publish.json && entry.name == plan.jsonLeaf))
            continue;
        files.push_back(FileToSum{entry.name, listedStamp(entry)});
    }
    return files;
}

std::string PagePlan::below(const std::string& folder) const {
    return folder.substr(std::min(folder.size(), top.size()));
}

FolderFiles buildFolderFiles(const PagePlan& plan, const FolderInput& folder,
                             const HoldsText& holds) {
    return FolderBuild(plan, folder, holds).run();
}

} // namespace brevlane
