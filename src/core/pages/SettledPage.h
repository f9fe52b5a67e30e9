#pragma once

#include "core/platform/Entry.h"
#include "core/platform/Failure.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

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

} // namespace brevlane
