#include "gui/widgets/AlertPanel.h"

#include "gui/shell/Twips.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QtMath>

namespace brevlane {

namespace {

// The table's places inside the frame, in twips.
constexpr int messageLeft = 120, messageTop = 240, messageWidth = 1695, messageHeight = 735;
constexpr int okLeft = 480, okWidth = 975, okHeight = 255;
constexpr int okGap = 1080 - messageTop - messageHeight; // message bottom to Ok
constexpr int bottomGap = 1455 - 1080 - okHeight;        // Ok to frame bottom

bool pressesOk(const QKeyEvent& key) {
    return key.modifiers() == Qt::NoModifier &&
           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
            key.key() == Qt::Key_Space);
}

// The height `text` takes when its lines are broken at `width` as a text box breaks them.
qreal wrappedHeight(const QString& text, const QFont& font, qreal width,
                    QTextOption::WrapMode wrap) {
    qreal height = 0;
    QTextOption option;
    option.setWrapMode(wrap);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

} // namespace

AlertPanel::AlertPanel(const QString& messageName, const QStringList& message,
                       const QString& okName, QWidget* parent)
    : QGroupBox(QStringLiteral("Alert"), parent), lines_(message.join(QLatin1Char('\n'))),
      message_(new QPlainTextEdit(this)), ok_(new QPushButton(QStringLiteral("&Ok"), this)) {
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, frame.color(QPalette::Button)); // the menu colour
    setPalette(frame);

    message_->setObjectName(messageName);
    message_->setAccessibleName(QStringLiteral("Alert message"));
    message_->setReadOnly(true);
    // Each line of the table ends with CR LF; the box breaks lines itself, a path anywhere.
    message_->setPlainText(lines_);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setGeometry(twipRect(messageLeft, messageTop, messageWidth, messageHeight));
    QPalette red = message_->palette();
    red.setColor(QPalette::Text, red.color(QPalette::Base)); // the window-background colour
    red.setColor(QPalette::Base, QColor(255, 0, 0));
    message_->setPalette(red);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    message_->installEventFilter(this);

    ok_->setObjectName(okName);
    ok_->setGeometry(twipRect(okLeft, 1080, okWidth, okHeight));
    // Enter on a focused Ok presses it, as Space does; outside a dialog Qt leaves that off.
    ok_->setAutoDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] {
        hide();
        emit dismissed();
    });
    hide();
}

void AlertPanel::setPlace(QRect place) {
    place_ = place;
    setGeometry(place);
}

void AlertPanel::showFor(const QString& file) {
    message_->setPlainText(file.isEmpty() ? lines_ : lines_ + QLatin1Char('\n') + file);
    fitMessage();
    show();
    raise();
    ok_->setFocus(Qt::OtherFocusReason);
}

void AlertPanel::fitMessage() {
    const int frame = message_->frameWidth();
    const qreal margin = message_->document()->documentMargin();
    const qreal textWidth = twipsToPixels(messageWidth) - 2 * frame - 2 * margin;
    const qreal textHeight = wrappedHeight(message_->toPlainText(), message_->font(), textWidth,
                                           message_->wordWrapMode());
    const int needed = qCeil(textHeight + 2 * margin) + 2 * frame;

    const int top = twipsToPixels(messageTop);
    const int messageBox = qMax(twipsToPixels(messageHeight), needed);
    const int wanted = top + messageBox + twipsToPixels(okGap) + twipsToPixels(okHeight) +
                       twipsToPixels(bottomGap);
    // Up from the table's place, never above the window's client area.
    const QRect place = place_.isValid() ? place_ : geometry();
    const int height = qMin(qMax(place.height(), wanted), place.bottom() + 1);
    setGeometry(place.left(), place.bottom() + 1 - height, place.width(), height);
    const int okTop = height - twipsToPixels(bottomGap) - twipsToPixels(okHeight);
    const int shownBox = okTop - twipsToPixels(okGap) - top;
    message_->setGeometry(twipsToPixels(messageLeft), top, twipsToPixels(messageWidth), shownBox);
    // A scroll bar only where the window has no room for the whole text; else it would take
    // width from the text and wrap it onto more lines than were measured.
    message_->setVerticalScrollBarPolicy(shownBox < needed ? Qt::ScrollBarAsNeeded
                                                           : Qt::ScrollBarAlwaysOff);
    ok_->move(twipsToPixels(okLeft), okTop);
}

bool AlertPanel::eventFilter(QObject* watched, QEvent* event) {
    // With the keyboard in the message, Enter or Space answers the panel as its Ok does.
    if (watched == message_ && event->type() == QEvent::KeyPress &&
        pressesOk(*static_cast<QKeyEvent*>(event))) {
        ok_->click();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace brevlane
