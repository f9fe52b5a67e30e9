#pragma once

#include "core/settings/FileTypeList.h"
#include "core/settings/PageSettings.h"

#include <string>
#include <vector>

namespace brevlane {

// What the Advanced window keeps beside the page settings: its Add box, the file-type list as
// the last Ok confirmed it, and the nine row texts as they were when the window was last
// opened. These are the only second copies of settings the program holds, and only Cancel
// brings them back.
class AdvancedEdits {
public:
    // The nine texts, named as the window names its copies.
    struct SavedTexts {
        std::string sFolderTR, sFolderTD1, sFolderTD2, sFolderTD3, ssplitText;
        std::string sFileTR, sFileTD1, sFileTD2, sFileTD3;
        friend bool operator==(const SavedTexts&, const SavedTexts&) = default;
    };

    // Opening: copies the nine texts of `page`.
    void takeSnapshot(const PageSettings& page);
    // Add: the Add box's text through the file-type rule into the list.
    bool add(PageSettings& page) { return addFileType(page.FileList, FileAdd); }
    // A click into the Add box empties it, whatever it holds.
    void clickFileAdd() { FileAdd.clear(); }
    // Ok: the shown list becomes the confirmed one.
    void ok(const PageSettings& page);
    // Cancel: the list as last confirmed, the nine texts as at opening, the placeholder in the
    // Add box.
    void cancel(PageSettings& page);

    const SavedTexts& savedTexts() const { return saved_; }
    // The confirmed list, held last entry first; empty until the first Ok.
    const std::vector<std::string>& HiddenFileList() const { return hiddenFileList_; }

    std::string FileAdd{fileAddPlaceholder};

private:
    SavedTexts saved_;
    std::vector<std::string> hiddenFileList_;
};

// Remove Selected: drops every entry whose index is in `selected`, walking from the last entry
// to the first; indices past the end are ignored.
void removeSelectedFileTypes(std::vector<std::string>& fileList,
                             const std::vector<std::size_t>& selected);

} // namespace brevlane
