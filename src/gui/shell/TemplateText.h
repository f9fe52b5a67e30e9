#pragma once

#include <QString>
#include <string>

namespace brevlane {

// A page template is bytes. The text boxes show it decoded and give an edit back as bytes
// again; a template nobody edits is never converted back, so lone LFs and bytes that are not
// UTF-8 survive untouched.
QString templateForDisplay(const std::string& bytes);

// The edited text (as QTextDocument::toRawText gives it, paragraphs split by U+2029) as bytes,
// its line breaks written the way the template being edited wrote them: LF where it used only
// LF, CR LF otherwise.
std::string templateFromEdit(const QString& rawText, const std::string& before);

} // namespace brevlane
