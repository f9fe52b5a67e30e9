#pragma once

#include <QMainWindow>

namespace brevlane {

class MenuCode;

// A page of the wizard: a top-level window with a fixed client size, a fixed border without a
// maximise box, the program's icon and the shared menu bar. Closing it by its close box only
// announces the wish; the window set shuts everything down in order.
class WizardWindow : public QMainWindow {
    Q_OBJECT
public:
    // `clientTwips` is the size of the area below the menu bar.
    WizardWindow(MenuCode& menuCode, const QString& objectName, const QString& caption,
                 QSize clientTwips);

    // The client area, where the window's controls are placed in twips.
    QWidget* client() const { return centralWidget(); }

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace brevlane
