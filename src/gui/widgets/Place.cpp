#include "gui/widgets/Place.h"

#include <QFontMetrics>

namespace brevlane {

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect rect) {
    auto* label = place(new QLabel(text, parent), name, rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    // An access key's marker takes no room on screen.
    const QString shown = QString(text).remove(QLatin1Char('&'));
    while (QFontMetrics(font).horizontalAdvance(shown) > rect.width() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
    return label;
}

} // namespace brevlane
