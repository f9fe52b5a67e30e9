#include "gui/widgets/FolderPicker.h"

#include "gui/shell/Twips.h"
#include "gui/widgets/CurrentFolder.h"
#include "gui/widgets/DirectoryList.h"
#include "gui/widgets/DriveList.h"
#include "gui/widgets/Place.h"

#include <QLineEdit>

namespace brevlane {

FolderPicker placeFolderPicker(QWidget* area, FileSystem& fs, const QString& prompt,
                               const QString& folderListName) {
    placeLabel(area, "Label1", prompt, twipRect(120, 120, 4935, 375));
    auto* drives = place(new DriveList(area), "DriveList", twipRect(120, 360, 4935, 315));
    drives->setAccessibleName("Drive");
    auto* folders =
        place(new DirectoryList(fs, area), "DirectoryList", twipRect(120, 720, 4935, 2340));
    folders->setAccessibleName(folderListName);
    placeLabel(area, "Label2", "Save file to location", twipRect(120, 3120, 4935, 375));
    auto* address = place(new QLineEdit(area), "Address", twipRect(120, 3360, 4935, 285));
    address->setAccessibleName("Save file to location");
    address->setReadOnly(true);

    const std::string here = currentFolder();
    drives->showVolumeOf(here);
    folders->open(DriveList::volumeRootOf(here), here);
    QObject::connect(drives, &DriveList::driveChosen, folders, &DirectoryList::setDrive);
    return {drives, folders, address};
}

} // namespace brevlane
