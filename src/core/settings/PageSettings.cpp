#include "core/settings/PageSettings.h"

namespace brevlane {

void clearPageSettings(PageSettings& page) {
    page.cFileSize = false;
    page.cDateFileCreated = false;
    page.htmlEnd.clear();
    page.htmlStart.clear();
    for (std::string* text : {&page.FolderRow, &page.td1, &page.td2, &page.td3, &page.splitText,
                              &page.FileRow, &page.td4, &page.td5, &page.td6})
        text->clear();
    page.FileList.clear();
    page.showReadme = false;
}

} // namespace brevlane
