#pragma once

#include "platform/FileSystem.h"
#include "project/Prompter.h"
#include "settings/PageSettings.h"

#include <string>

namespace brevlane {

// A project set: a main file of fourteen lines and two companions that hold the templates.
struct ProjectPaths {
    std::string main;
    std::string start; // main less its last four characters, + "_START"
    std::string end;   // main less its last four characters, + "_END"
};
ProjectPaths projectPaths(const std::string& mainPath);

// The main file's text for `page`: lines 1-13 with CR LF, line 14 without.
std::string projectMainText(const PageSettings& page);

enum class WriteMode {
    Save,   // all three files must exist already
    SaveAs, // missing files are made, existing ones replaced
};

// Writes `page` as the set named from `mainPath`, each file replaced whole and flushed, so a
// save that fails leaves every file it had not reached as it was. Failures are told through
// `prompter`; returns whether the write ran to its end.
bool WriteProjectSet(FileSystem& fs, Prompter& prompter, const PageSettings& page,
                     const std::string& mainPath, WriteMode mode);

// Replaces `page` with the set named from `mainPath`. The file-type line is added entry by
// entry through the Add rule, with `fileAdd` as the Add box. Returns false only after
// "Error opening file."; a missing main file or companion is told and counts as run to its end.
bool ReadProjectSet(FileSystem& fs, Prompter& prompter, PageSettings& page, std::string& fileAdd,
                    const std::string& mainPath);

} // namespace brevlane
