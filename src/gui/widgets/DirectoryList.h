#pragma once

#include <QTreeWidget>
#include <map>
#include <string>

namespace brevlane {

class FileSystem;

// A folder tree of one volume: the chain of folders from the volume's root down to the open
// folder, then the open folder's subfolders. A double click (or Enter) opens a folder. Every
// mouse press is announced before it takes effect, so a window can read the folder that was
// open at that moment. Paths are bytes, shown decoded; they carry no trailing "/" except the
// root "/".
class DirectoryList : public QTreeWidget {
    Q_OBJECT
public:
    explicit DirectoryList(FileSystem& fs, QWidget* parent = nullptr);

    // Opens `folder` on the volume whose root is `root` (a prefix of `folder`).
    void open(const std::string& root, const std::string& folder);
    // Moves to another volume, at the folder last open there in this list, or else its root.
    void setDrive(const std::string& root);

    const std::string& path() const { return path_; }
    const std::string& root() const { return root_; }

signals:
    // A mouse press or Enter, before the list reacts to it.
    void aboutToPress();
    void folderOpened(const std::string& folder);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openItem(QTreeWidgetItem* item);
    void rebuild();

    FileSystem& fs_;
    std::string root_;
    std::string path_;
    std::map<std::string, std::string> lastFolderOnDrive_;
};

} // namespace brevlane
