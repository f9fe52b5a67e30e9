#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace brevlane {

class DirectoryList;
class DriveList;
class FileSystem;

// The drive list, folder list and read-only address box that the Create and Save Log windows
// both have, at the same places.
struct FolderPicker {
    DriveList* drives;
    DirectoryList* folders;
    QLineEdit* address;
};

// Places the picker under `prompt`, opened on the program's current folder; choosing a drive
// opens it in the folder list. `folderListName` is the folder list's accessible name.
FolderPicker placeFolderPicker(QWidget* area, FileSystem& fs, const QString& prompt,
                               const QString& folderListName);

} // namespace brevlane
