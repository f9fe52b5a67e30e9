#include "gui/shell/QtPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace brevlane {

namespace {

QString fromBytes(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

int messageBox(const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Brevlane"), fromBytes(text), buttons,
                    QApplication::activeWindow());
    box.setObjectName("MessageBox");
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

// "description|pattern|description|pattern..." as Qt's name filters, "description (pattern)".
QStringList nameFilters(const std::string& filter) {
    const QStringList parts = fromBytes(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters;
}

std::optional<std::string> fileDialog(const FileDialogRequest& request,
                                      QFileDialog::AcceptMode mode) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("CommonDialog1");
    dialog.setAcceptMode(mode);
    // A typed name of a file that does not exist is accepted by both, and a save over an
    // existing file asks nothing: the project commands tell the user what happened.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.empty()) dialog.selectFile(fromBytes(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QByteArray path = dialog.selectedFiles().constFirst().toLocal8Bit();
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

} // namespace

bool QtPrompter::askOkCancel(const std::string& text) {
    return messageBox(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void QtPrompter::showMessage(const std::string& text) {
    messageBox(text, QMessageBox::Ok);
}

std::optional<std::string> QtPrompter::showOpenDialog(const FileDialogRequest& request) {
    return fileDialog(request, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtPrompter::showSaveDialog(const FileDialogRequest& request) {
    return fileDialog(request, QFileDialog::AcceptSave);
}

} // namespace brevlane
