#pragma once

#include "core/pages/FolderFiles.h"
#include "core/pages/FolderHashing.h"
#include "core/platform/FileSystem.h"

#include <string>

namespace brevlane {

// What building a folder's files reads of it in a local tree: the README through `fs`, from
// the folder held from its read when there is one, and digests through `hashing` (none
// without it). Holds references: use it while the folder's build runs.
FolderReads localFolderReads(FileSystem& fs, FolderHashing* hashing, const std::string& folder,
                             const HeldFolder* held);

} // namespace brevlane
