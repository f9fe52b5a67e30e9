#pragma once

#include <QGroupBox>

class QPlainTextEdit;
class QPushButton;

namespace brevlane {

// The "Alert" frame that a failed write shows over a window's buttons: a red, read-only message
// and an "Ok" button that hides the frame. Hidden until shown.
class AlertPanel : public QGroupBox {
    Q_OBJECT
public:
    // `message` is the lines of the message, each as the window's table gives it.
    AlertPanel(const QString& messageName, const QStringList& message, const QString& okName,
               QWidget* parent);

    QPlainTextEdit* message() const { return message_; }
    QPushButton* okButton() const { return ok_; }

signals:
    // "Ok" was pressed; the panel has already hidden itself.
    void dismissed();

private:
    QPlainTextEdit* message_;
    QPushButton* ok_;
};

} // namespace brevlane
