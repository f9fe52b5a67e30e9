#include "gui/widgets/AlertPanel.h"

#include "gui/shell/Twips.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace brevlane {

AlertPanel::AlertPanel(const QString& messageName, const QStringList& message,
                       const QString& okName, QWidget* parent)
    : QGroupBox(QStringLiteral("Alert"), parent), message_(new QPlainTextEdit(this)),
      ok_(new QPushButton(QStringLiteral("Ok"), this)) {
    setAutoFillBackground(true);
    QPalette frame = palette();
    frame.setColor(QPalette::Window, frame.color(QPalette::Button)); // the menu colour
    setPalette(frame);

    message_->setObjectName(messageName);
    message_->setAccessibleName(QStringLiteral("Alert message"));
    message_->setReadOnly(true);
    // Each line of the table ends with CR LF; the box breaks lines itself.
    message_->setPlainText(message.join(QLatin1Char('\n')));
    message_->setGeometry(twipRect(120, 240, 1695, 735));
    QPalette red = message_->palette();
    red.setColor(QPalette::Text, red.color(QPalette::Base)); // the window-background colour
    red.setColor(QPalette::Base, QColor(255, 0, 0));
    message_->setPalette(red);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    ok_->setObjectName(okName);
    ok_->setGeometry(twipRect(480, 1080, 975, 255));
    connect(ok_, &QPushButton::clicked, this, [this] {
        hide();
        emit dismissed();
    });
    hide();
}

} // namespace brevlane
