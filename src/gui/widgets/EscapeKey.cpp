#include "gui/widgets/EscapeKey.h"

#include <QAbstractButton>
#include <QShortcut>

namespace brevlane {

void pressOnEscape(QWidget& window, QAbstractButton& cancel) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(escape, &QShortcut::activated, &cancel, [&cancel] {
        if (cancel.isVisible() && cancel.isEnabled()) cancel.click();
    });
}

} // namespace brevlane
