#include "gui/widgets/AlertCover.h"

#include "gui/widgets/AlertPanel.h"

namespace brevlane {

AlertCover::AlertCover(std::vector<AlertPanel*> panels, std::vector<QWidget*> covered,
                       QObject* parent)
    : QObject(parent), panels_(std::move(panels)), covered_(std::move(covered)) {
    for (AlertPanel* panel : panels_) {
        connect(panel, &AlertPanel::dismissed, this, [this] {
            for (QWidget* button : covered_)
                button->show();
            if (!covered_.empty()) covered_.front()->setFocus(Qt::OtherFocusReason);
        });
    }
}

void AlertCover::show(AlertPanel& panel, const QString& file) {
    for (AlertPanel* other : panels_)
        if (other != &panel) other->hide();
    for (QWidget* button : covered_)
        button->hide();
    panel.showFor(file);
}

} // namespace brevlane
