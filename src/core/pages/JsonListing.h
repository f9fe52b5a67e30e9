#pragma once

#include "core/pages/FolderHashing.h"
#include "core/pages/StaticPage.h"
#include "core/platform/Entry.h"
#include "core/platform/Failure.h"
#include "core/settings/PageSettings.h"

#include <expected>
#include <string>

namespace brevlane {

// The JSON listing of a folder, written beside its page for scripts:
//
//   {"folder": "docs/", "entries": [
//   {"name": "a.txt", "type": "file", "size": 12, "created": "2026-12-01T10:00:00Z",
//    "modified": "2026-12-01T10:00:00Z", "href": "a.txt"},
//   ...
//   ]}
//
// `folder` is the path below the run's start folder ("" for the start folder itself). The
// entries are the page's rows in the page's order: the folders, then the files the file-type
// list lets through; `type` is "folder", "file" or "link" (a symbolic link, to a folder or
// not). `size` is a file's bytes, and a folder's total as its size cell shows it; null for a
// folder when sizes are left out, for a link to a folder, and for unreadable metadata. Times are
// ISO 8601 UTC, null when unreadable. `href` is the link the page has. Names are JSON strings
// as `appendJsonString` writes them. The listing leaves out its own file `ownName`: its size and
// times change each time it is written, so a listing that held them would never be current.
// A file with a digest in `digests` gets "sha256": its 64 hex digits, after "href".
std::expected<std::string, Failure>
jsonListingText(const PageSettings& page, const FolderEntries& entries, const std::string& folder,
                const std::string& relativeFolder, const std::string& base, const std::string& kind,
                const std::string& ownName, const SubfolderSize& sizeOf,
                bool unknownEmpty = false, const FileDigests* digests = nullptr);

} // namespace brevlane
