#pragma once

#include "core/settings/DefaultTemplate.h"

#include <string>
#include <vector>

namespace brevlane {

// Everything that shapes a page; what a project file set stores. The members start with the
// values the program starts with. Texts are the user's own HTML and go into pages verbatim.
struct PageSettings {
    std::string htmlStart = defaultHtmlStart();
    std::string htmlEnd = defaultHtmlEnd();
    bool cFileSize = true;
    bool cDateFileCreated = true;
    std::string FolderRow =
        R"~( Class="info" id="Folder" bgColor = "#B3C4CC" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)")~";
    std::string td1 = R"( Class="info")";
    std::string td2 = R"( Class="info")";
    std::string td3 = R"( Class="info")";
    std::string splitText;
    std::string FileRow =
        R"~( Class="info" id="File"  bgColor="#F4EAB0" onMouseOver="RowHover(this)" onMouseOut="RowOut(this)")~";
    std::string td4 = R"( Class="info")";
    std::string td5 = R"( Class="info")";
    std::string td6 = R"( Class="info")";
    // File extensions without dots, in the order added; empty lists every file.
    std::vector<std::string> FileList;
    // The folder's README shown above the table (a project set's line 15, which older sets
    // lack: they read as off).
    bool showReadme = false;

    friend bool operator==(const PageSettings&, const PageSettings&) = default;
};

// Empties every text and the file-type list and switches both columns off: what New does and
// what reading a project set starts from. No default comes back.
void clearPageSettings(PageSettings& page);

} // namespace brevlane
