#pragma once

#include "core/pages/FolderHashing.h"
#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace brevlane {

// The total size of a subfolder's contents, for its row's size cell.
using SubfolderSize = std::function<std::expected<std::uint64_t, Failure>(const Entry& subfolder)>;

// What date cells hold: the page date of the time `date` chooses, and with `times` that date
// inside a <time> element whose datetime is the UTC time to the minute, for a page script.
// The run's own files (`ownFiles`: the page, its listing) keep the date alone: they are new
// with every write, and a page that showed its own time would differ at every run.
struct DateCells {
    DateShown date = DateShown::Created;
    bool times = false;
    std::string_view ownFiles[2] = {};
    // What cannot be read (an entry's metadata, a subfolder's size) leaves its cells empty
    // rather than failing the page.
    bool unknownEmpty = false;
};

// The text of the static page of `folder` (a path ending with "/") listing `entries`, or the
// failure that keeps it from being built: a subfolder whose metadata or size cannot be read.
// A file with a digest in `digests` has it as its link's title ("SHA-256: HEX"), a tooltip.
std::expected<std::string, Failure>
staticPageText(const PageSettings& page, const FolderEntries& entries, const std::string& folder,
               const std::string& base, const std::string& kind, bool showSize, bool showDate,
               const SubfolderSize& sizeOf, DateCells dates = {},
               const FileDigests* digests = nullptr);

} // namespace brevlane
