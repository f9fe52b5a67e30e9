#include "gui/shell/Twips.h"

#include <cmath>

namespace brevlane {

namespace {
constexpr double twipsPerPixel = 15.0;
}

int twipsToPixels(int twips) {
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

QSize twipSize(int width, int height) {
    return {twipsToPixels(width), twipsToPixels(height)};
}

QRect twipRect(int left, int top, int width, int height) {
    return {QPoint(twipsToPixels(left), twipsToPixels(top)), twipSize(width, height)};
}

} // namespace brevlane
