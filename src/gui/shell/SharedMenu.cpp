#include "gui/shell/SharedMenu.h"

#include "gui/shell/MenuCode.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace brevlane {

namespace {

void addItem(QMenu& menu, const char* name, const QString& caption, const QKeySequence& shortcut,
             MenuCode& menuCode, void (MenuCode::*command)()) {
    QAction* action = menu.addAction(caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    QObject::connect(action, &QAction::triggered, &menuCode, command);
}

void addSeparator(QMenu& menu, const char* name) {
    menu.addSeparator()->setObjectName(name);
}

} // namespace

void addSharedMenu(QMenuBar& bar, MenuCode& menuCode) {
    QMenu* file = bar.addMenu(QStringLiteral("&File"));
    file->setObjectName("mFile");
    addItem(*file, "mfNew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), menuCode,
            &MenuCode::FileNew);
    addItem(*file, "mfOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O), menuCode,
            &MenuCode::FileOpen);
    addSeparator(*file, "mfBar1");
    addItem(*file, "mfSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), menuCode,
            &MenuCode::FileSave);
    // Its own access key, apart from Save's, and the shortcut desktop programs give it.
    addItem(*file, "mfSaveAs", QStringLiteral("Save &As"),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), menuCode, &MenuCode::FileSaveAs);
    addSeparator(*file, "mfBar2");
    addItem(*file, "mfExit", QStringLiteral("&Exit"), {}, menuCode, &MenuCode::FileExit);

    QMenu* info = bar.addMenu(QStringLiteral("&Info"));
    info->setObjectName("mHelp");
    addItem(*info, "mhAbout", QStringLiteral("&About"), {}, menuCode, &MenuCode::HelpAbout);
}

} // namespace brevlane
