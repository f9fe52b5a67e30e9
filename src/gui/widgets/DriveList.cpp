#include "gui/widgets/DriveList.h"

#include <QFile>
#include <QStorageInfo>
#include <set>

namespace brevlane {

namespace {

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString textOf(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit driveChosen(itemData(index).toByteArray().toStdString()); });
}

std::string DriveList::volumeRootOf(const std::string& folder) {
    const QStorageInfo volume(textOf(folder));
    return volume.isValid() ? bytesOf(volume.rootPath()) : std::string("/");
}

void DriveList::showVolumeOf(const std::string& folder) {
    std::set<std::string> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady()) roots.insert(bytesOf(volume.rootPath()));
    }
    const std::string current = volumeRootOf(folder);
    roots.insert(current);

    clear();
    for (const std::string& root : roots)
        addItem(textOf(root), QByteArray::fromStdString(root));
    setCurrentIndex(findData(QByteArray::fromStdString(current)));
}

std::string DriveList::drive() const {
    return currentData().toByteArray().toStdString();
}

} // namespace brevlane
