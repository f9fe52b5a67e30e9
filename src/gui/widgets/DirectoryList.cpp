#include "gui/widgets/DirectoryList.h"

#include "core/platform/FileSystem.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace brevlane {

namespace {

constexpr int pathRole = Qt::UserRole;

QString textOf(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string withSlash(const std::string& folder) {
    return folder.ends_with('/') ? folder : folder + '/';
}

std::string withoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    return folder;
}

} // namespace

DirectoryList::DirectoryList(FileSystem& fs, QWidget* parent) : QTreeWidget(parent), fs_(fs) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(12);
    // Folders open by a double click, never by an arrow: the list draws none.
    setStyleSheet("QTreeView::branch { image: none; border-image: none; }");
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { openItem(item); });
}

void DirectoryList::open(const std::string& root, const std::string& folder) {
    root_ = withoutSlash(root);
    path_ = withoutSlash(folder);
    if (root_ != "/" && !(path_ == root_ || path_.starts_with(root_ + '/'))) path_ = root_;
    lastFolderOnDrive_[root_] = path_;
    rebuild();
    emit folderOpened(path_);
}

void DirectoryList::setDrive(const std::string& root) {
    const std::string key = withoutSlash(root);
    const auto remembered = lastFolderOnDrive_.find(key);
    // A folder removed since it was last open here is no place to return to.
    if (remembered != lastFolderOnDrive_.end() && fs_.listSubfolders(withSlash(remembered->second)))
        open(key, remembered->second);
    else
        open(key, key);
}

void DirectoryList::rebuild() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // The chain: the root, then each folder below it down to the open one.
    auto* item = new QTreeWidgetItem(this, {textOf(root_)});
    item->setData(0, pathRole, QByteArray::fromStdString(root_));
    item->setIcon(0, openIcon);
    std::string walked = root_;
    std::size_t start = root_ == "/" ? 1 : root_.size() + 1;
    while (start < path_.size() + 1 && path_.size() > root_.size()) {
        const std::size_t end = path_.find('/', start);
        const std::string name =
            path_.substr(start, end == std::string::npos ? std::string::npos : end - start);
        walked = withSlash(walked) + name;
        auto* child = new QTreeWidgetItem(item, {textOf(name)});
        child->setData(0, pathRole, QByteArray::fromStdString(walked));
        child->setIcon(0, openIcon);
        item = child;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    QTreeWidgetItem* openItem = item;

    if (const auto subfolders = fs_.listSubfolders(withSlash(path_))) {
        for (const std::string& name : *subfolders) {
            auto* child = new QTreeWidgetItem(openItem, {textOf(name)});
            child->setData(0, pathRole, QByteArray::fromStdString(withSlash(path_) + name));
            child->setIcon(0, closedIcon);
        }
    }
    expandAll();
    setCurrentItem(openItem);
    scrollToItem(openItem);
}

void DirectoryList::openItem(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    open(root_, item->data(0, pathRole).toByteArray().toStdString());
}

void DirectoryList::mousePressEvent(QMouseEvent* event) {
    emit aboutToPress();
    QTreeWidget::mousePressEvent(event);
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit aboutToPress();
        openItem(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace brevlane
