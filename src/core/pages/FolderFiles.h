#pragma once

#include "core/pages/FolderHashing.h"
#include "core/pages/ReadmeHtml.h"
#include "core/pages/StaticPage.h"
#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/settings/RunSettings.h"
#include "core/tree/TreeRules.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brevlane {

// A folder's page as it stands once written: it lists itself, with its own final size and the
// date a new file gets, so the next run over an unchanged tree finds it as it would write it.
struct SettledPage {
    // The text to write; nothing to write when `unchanged`.
    std::expected<std::string, Failure> text;
    bool unchanged = false;
    std::uint64_t bytes = 0;  // the page file's size once it is in place
    std::uint64_t listed = 0; // the size of the page file the listing held, if a regular file
};

// Builds the page text from a folder's entries.
using BuildPage = std::function<std::expected<std::string, Failure>(const FolderEntries&)>;
// Whether the page file on disk holds exactly the given text.
using PageHolds = std::function<std::expected<bool, Failure>(const std::string& text)>;

// The page of a folder whose listing is `entries` (in listing order, the page file `leaf`
// among them if it is there): first as the listing stands, which is the page when the file on
// disk already holds it, else with `leaf` as a new file of `now` whose size is that of the text
// it is in. A page the rules leave out (`listsItself` false) is only built and compared.
// `entries` is left as it came.
SettledPage settlePage(FolderEntries& entries, const std::string& leaf, std::int64_t now,
                       const BuildPage& build, const PageHolds& holds, bool listsItself = true);

// A file the run writes (a page, a listing) as it stands once written: new, of `now`.
Entry newFile(const std::string& leaf, std::uint64_t size, std::int64_t now);
// Puts `entry` in place of the entry of its name, or among the entries in listing order;
// returns the entry it replaced.
std::optional<Entry> putEntry(FolderEntries& entries, const Entry& entry);
// Undoes `putEntry`: the entry `name` becomes `before` again, or goes.
void takeBackEntry(FolderEntries& entries, const std::string& name,
                   const std::optional<Entry>& before);

// What every page of one run (or one watch) has in common: the settings, the names of the
// files it writes and the folder its ways up lead back to.
struct PagePlan {
    PageSettings page;
    std::string base;     // the page base name; Default: "index"
    std::string kind;     // "html" or "asp"; Default: "html"
    bool scripts = false; // server-script pages, which list their folder when served
    PublishOptions publish;
    std::string top;                     // the start folder, ending with "/"
    std::string leaf;                    // the page file: base + "." + kind
    std::string jsonLeaf;                // the listing file: base + ".json"
    bool times = false;                  // the templates ask for machine-readable times
    std::string sumsLeaf = "SHA256SUMS"; // the checksums file, with `publish.checksums`
    ReadmeOptions readme;                // how large a README is shown; with `page.showReadme`

    static PagePlan of(PageSettings page, const RunSettings& run, PublishOptions publish);
    // The names of the files a run writes into each folder, which list and count as files but
    // are no change of the folder: the page, the listing and, with checksums, SHA256SUMS.
    std::vector<std::string> ownFiles() const {
        std::vector<std::string> names{leaf, jsonLeaf};
        if (publish.checksums) names.push_back(sumsLeaf);
        return names;
    }
    // The folder's path below the top ("" for the top, "docs/" below it).
    std::string below(const std::string& folder) const;
};

// What building a folder's files reads of the folder beyond its listing: the callers' own
// reading, so the build calls no file system itself.
struct FolderReads {
    // At most `limit` + 1 bytes of the folder's regular file `leaf`. Default: none (no README
    // is shown).
    std::function<std::expected<std::string, Failure>(const std::string& leaf, std::uint64_t limit)>
        readFile;
    // The digests of the folder's regular files `files`, and their SHA256SUMS lines in that
    // order. Default: none (no checksums).
    std::function<FolderSums(std::span<const FileToSum> files)> sumsOf;
    // How the folder's file `leaf` stands against `text`: the same, other, or certainly not one
    // this program wrote (FileSystem::compareOwnFile). Default: none (every file of the run's
    // names counts as its own, compared as pages are).
    std::function<std::expected<OwnFileState, Failure>(const std::string& leaf,
                                                       const std::string& text)>
        compareOwn;
};

// A folder as its files are built from it.
struct FolderInput {
    const std::string& path; // ending with "/"
    // In listing order with the publishing rules applied; left as it came.
    FolderEntries& entries;
    const SubfolderSize& sizeOf;
    const FolderRules& rules;
    std::int64_t now;                   // the date a file written now gets
    const FolderReads* reads = nullptr; // Default: none (no README, no checksums)
};

// Whether the folder's file `leaf` holds exactly `text` now. Where it does, the file is kept:
// this is the one place that decides between keeping and replacing a page or listing.
using HoldsText =
    std::function<std::expected<bool, Failure>(const std::string& leaf, const std::string& text)>;

// A folder's page and, with `--json`, its listing, each as it stands once both are written.
struct FolderFiles {
    SettledPage page;                      // nothing to write when `page.unchanged`
    std::optional<std::string> listing;    // to write: new or changed
    std::optional<Failure> listingFailure; // the listing could not be built
    std::optional<std::string> sums;       // SHA256SUMS to write: new or changed
    bool pageListed = false;               // the page lists itself (the rules keep it)
    bool listingListed = false;            // the page and listing list the listing
    bool sumsListed = false;               // the page and listing list SHA256SUMS
    std::uint64_t added = 0; // what the folder's own bytes change by once written, mod 2^64
};

// The files of `entries` that SHA256SUMS covers, in the page's order, with the stamps the
// listing read: the regular files the page lists (no links, none whose metadata could not be
// read), but not the run's own files (page, listing, SHA256SUMS).
std::vector<FileToSum> checksummedFiles(const PagePlan& plan, const FolderEntries& entries);

// Builds a folder's page (and listing, and SHA256SUMS). SHA256SUMS comes first: it lists none
// of the others, so its size is known before the page and listing list it. The README (when
// shown) stands where `placeReadme` puts it. The page lists itself and the listing, and the listing
// lists the page, each with its final size and `now` as its date: built again until neither
// changes the other, so that the next run over an unchanged tree finds them as it writes them.
FolderFiles buildFolderFiles(const PagePlan& plan, const FolderInput& folder,
                             const HoldsText& holds);

} // namespace brevlane
