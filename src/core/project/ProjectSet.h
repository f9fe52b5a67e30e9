#pragma once

#include "core/platform/FileSystem.h"
#include "core/project/Prompter.h"
#include "core/settings/PageSettings.h"

#include <expected>
#include <string>

namespace brevlane {

// A project set: a main file of fourteen lines and two companions that hold the templates.
// A main name ending in ".blp" (any case) drops those four characters for the companions
// (site.blp: site_START, site_END); any other name keeps all of it (site: site_START,
// site.prj: site.prj_START), so companions stay beside the main file and two sets never
// share one.
struct ProjectPaths {
    std::string main;
    std::string start;
    std::string end;
};
ProjectPaths projectPaths(const std::string& mainPath);

// The companions as they stand on disk: those of `projectPaths`, or, for a main name without
// ".blp" whose companion is missing, the one an older rule named from the main name less its
// last four characters, where that cut stays inside the file name.
ProjectPaths existingProjectPaths(FileSystem& fs, const std::string& mainPath);

// The main file's text for `page`: lines 1-13 with CR LF, line 14 without; with
// `page.showReadme`, line 14 ends with CR LF too and line 15 is "ReadmeCheck = 1".
std::string projectMainText(const PageSettings& page);

enum class WriteMode {
    Save,   // all three files must exist already
    SaveAs, // missing files are made, existing ones replaced
};

// Writes `page` as the set named from `mainPath` (Save: the set as it stands on disk), each
// file replaced whole and flushed. Every target is checked and every file written aside before
// any is renamed into place, so a save that fails leaves the old set whole. Failures are told
// through `prompter`; returns whether the write ran to its end.
bool WriteProjectSet(FileSystem& fs, Prompter& prompter, const PageSettings& page,
                     const std::string& mainPath, WriteMode mode);

// Replaces `page` with the set named from `mainPath`. The file-type line is added entry by
// entry through the Add rule, with `fileAdd` as the Add box. Fails only after "Error opening
// file.", with why, and then `page` and `fileAdd` are as they were; a missing main file or
// companion is told and counts as read to its end. Only regular files of up to
// `readFileLimit` are read.
std::expected<void, Failure> ReadProjectSet(FileSystem& fs, Prompter& prompter, PageSettings& page,
                                            std::string& fileAdd, const std::string& mainPath);

} // namespace brevlane
