#include "runs/RunInputGuard.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>

namespace brevlane {

namespace {

constexpr qint64 paintInterval = 50; // milliseconds

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

RunInputGuard::RunInputGuard() {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    lastPaint_ = QDateTime::currentMSecsSinceEpoch();
}

RunInputGuard::~RunInputGuard() {
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

void RunInputGuard::keepPainting() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastPaint_ < paintInterval) return;
    lastPaint_ = now;
    QApplication::processEvents();
}

bool RunInputGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        closeRequested_ = true;
        event->ignore();
        return true;
    }
    return isUserInput(event->type()) || QObject::eventFilter(watched, event);
}

} // namespace brevlane
