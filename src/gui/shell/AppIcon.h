#pragma once

#include <QIcon>
#include <QPixmap>

namespace brevlane {

// The program's icon, drawn from data/icons/brevlane.svg (the desktop entry uses the same file).
QIcon brevlaneIcon();

// The Editor's banner at `size` pixels, drawn from its SVG so it stays sharp at any scale.
QPixmap bannerPixmap(QSize size, qreal devicePixelRatio);

} // namespace brevlane
