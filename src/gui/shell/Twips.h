#pragma once

#include <QRect>
#include <QSize>

namespace brevlane {

// Window sizes and control places are laid out in twips. At 96 dpi 15 twips make one pixel;
// Qt scales pixels for high-dpi screens, so this is the only conversion the windows need.
int twipsToPixels(int twips);
QSize twipSize(int width, int height);
QRect twipRect(int left, int top, int width, int height);

} // namespace brevlane
