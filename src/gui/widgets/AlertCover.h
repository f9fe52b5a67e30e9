#pragma once

#include <QObject>
#include <vector>

class QWidget;

namespace brevlane {

class AlertPanel;

// The alert panels of a window, which lie over the same buttons. One shows at a time, and the
// buttons under it are hidden while it shows: neither Tab nor an access key reaches a button
// that no one can see or click. Its Ok gives the keyboard back to the first of them.
class AlertCover : public QObject {
    Q_OBJECT
public:
    AlertCover(std::vector<AlertPanel*> panels, std::vector<QWidget*> covered, QObject* parent);

    // Shows `panel` naming `file`, in place of any other panel.
    void show(AlertPanel& panel, const QString& file);

private:
    std::vector<AlertPanel*> panels_;
    std::vector<QWidget*> covered_;
};

} // namespace brevlane
