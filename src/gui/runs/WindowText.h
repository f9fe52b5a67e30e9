#pragma once

#include <QString>
#include <string>

namespace brevlane {

// Names, paths and setting texts are bytes; the controls show them decoded and give an edit
// back as bytes.
QString shownText(const std::string& bytes);
std::string typedBytes(const QString& text);

} // namespace brevlane
