#include "gui/shell/TemplateText.h"

namespace brevlane {

QString templateForDisplay(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string templateFromEdit(const QString& rawText, const std::string& before) {
    const bool onlyLf =
        before.find('\n') != std::string::npos && before.find("\r\n") == std::string::npos;
    const QString lineEnd = onlyLf ? QStringLiteral("\n") : QStringLiteral("\r\n");
    QString text = rawText;
    text.replace(QChar::ParagraphSeparator, lineEnd);
    text.replace(QChar::LineSeparator, lineEnd);
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace brevlane
