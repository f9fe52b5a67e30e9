#include "gui/shell/WizardWindow.h"

#include "gui/shell/AppIcon.h"
#include "gui/shell/SharedMenu.h"
#include "gui/shell/Twips.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>

namespace brevlane {

WizardWindow::WizardWindow(MenuCode& menuCode, const QString& objectName, const QString& caption,
                           QSize clientTwips)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowIcon(brevlaneIcon());
    addSharedMenu(*menuBar(), menuCode);
    auto* area = new QWidget(this);
    area->setObjectName(objectName + "Client");
    area->setFixedSize(twipSize(clientTwips.width(), clientTwips.height()));
    // Control places are given in twips for an 8-point dialog font; larger default fonts cut
    // captions off.
    QFont font = area->font();
    font.setPointSizeF(8.0);
    area->setFont(font);
    setCentralWidget(area);
    // The menu bar's height depends on the font; the window is as tall as it needs, never
    // resizable.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closeRequested();
}

} // namespace brevlane
