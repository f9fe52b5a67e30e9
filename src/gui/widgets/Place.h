#pragma once

#include <QLabel>
#include <QRect>
#include <QString>

namespace brevlane {

// Names a control after its window's table and puts it at its place.
template <typename Widget> Widget* place(Widget* widget, const char* name, QRect rect) {
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

// A label at its place, its text at the top left as the tables draw it. Places were made for a
// narrower font than the one shown here: a caption that would be cut off gets a smaller font
// (down to 6 points) rather than losing its end.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, QRect rect);

} // namespace brevlane
