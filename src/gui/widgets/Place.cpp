#include "gui/widgets/Place.h"

#include <QFontMetrics>

namespace brevlane {

QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect rect) {
    auto* label = place(new QLabel(text, parent), name, rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    while (QFontMetrics(font).horizontalAdvance(text) > rect.width() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
    return label;
}

} // namespace brevlane
