#include "core/settings/AdvancedEdits.h"

#include <algorithm>

namespace brevlane {

void AdvancedEdits::takeSnapshot(const PageSettings& page) {
    saved_ = SavedTexts{
        .sFolderTR = page.FolderRow,
        .sFolderTD1 = page.td1,
        .sFolderTD2 = page.td2,
        .sFolderTD3 = page.td3,
        .ssplitText = page.splitText,
        .sFileTR = page.FileRow,
        .sFileTD1 = page.td4,
        .sFileTD2 = page.td5,
        .sFileTD3 = page.td6,
    };
}

void AdvancedEdits::ok(const PageSettings& page) {
    hiddenFileList_.assign(page.FileList.rbegin(), page.FileList.rend());
}

void AdvancedEdits::cancel(PageSettings& page) {
    page.FileList.assign(hiddenFileList_.rbegin(), hiddenFileList_.rend());
    page.FolderRow = saved_.sFolderTR;
    page.td1 = saved_.sFolderTD1;
    page.td2 = saved_.sFolderTD2;
    page.td3 = saved_.sFolderTD3;
    page.splitText = saved_.ssplitText;
    page.FileRow = saved_.sFileTR;
    page.td4 = saved_.sFileTD1;
    page.td5 = saved_.sFileTD2;
    page.td6 = saved_.sFileTD3;
    FileAdd = fileAddPlaceholder;
}

void removeSelectedFileTypes(std::vector<std::string>& fileList,
                             const std::vector<std::size_t>& selected) {
    for (std::size_t index = fileList.size(); index-- > 0;)
        if (std::ranges::find(selected, index) != selected.end())
            fileList.erase(fileList.begin() + static_cast<std::ptrdiff_t>(index));
}

} // namespace brevlane
