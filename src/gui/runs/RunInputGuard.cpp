#include "gui/runs/RunInputGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace brevlane {

namespace {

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

RunInputGuard::RunInputGuard(std::function<void()> closeRequested)
    : onClose_(std::move(closeRequested)) {
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

RunInputGuard::~RunInputGuard() {
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

bool RunInputGuard::eventFilter(QObject* watched, QEvent* event) {
    // A window's close box; a tooltip or popup closing by itself is no request.
    if (event->type() == QEvent::Close && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->windowType() == Qt::Window) {
        const bool first = !closeRequested_;
        closeRequested_ = true;
        event->ignore();
        if (first && onClose_) onClose_();
        return true;
    }
    return isUserInput(event->type()) || QObject::eventFilter(watched, event);
}

} // namespace brevlane
