#include "gui/shell/AppIcon.h"

#include <QPainter>
#include <QSvgRenderer>

namespace brevlane {

namespace {

QPixmap render(const QString& resource, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace

QIcon brevlaneIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(render(QStringLiteral(":/brevlane/brevlane.svg"), {side, side}, 1.0));
    return icon;
}

QPixmap bannerPixmap(QSize size, qreal devicePixelRatio) {
    return render(QStringLiteral(":/brevlane/brevlane-banner.svg"), size, devicePixelRatio);
}

} // namespace brevlane
