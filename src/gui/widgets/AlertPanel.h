#pragma once

#include <QGroupBox>
#include <QRect>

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

    // The frame's place in its window when its message fits the table's size.
    void setPlace(QRect place);
    // Shows the message with the file that failed on the lines under it, grown upwards from the
    // frame's place until the whole text shows, and takes the keyboard to "Ok".
    void showFor(const QString& file);

    QPlainTextEdit* message() const { return message_; }
    QPushButton* okButton() const { return ok_; }

signals:
    // "Ok" was pressed; the panel has already hidden itself.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitMessage();

    QString lines_;
    QRect place_;
    QPlainTextEdit* message_;
    QPushButton* ok_;
};

} // namespace brevlane
