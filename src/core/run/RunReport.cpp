#include "core/run/RunReport.h"

namespace brevlane {

void RunReport::reset() {
    text_ = header;
    text_ += "\r\n";
}

void RunReport::addFolder(std::string_view folder) {
    text_ += "\r\n";
    text_ += folder;
}

void RunReport::prependDateLine(std::string_view dateLine) {
    std::string line(dateLine);
    line += "\r\n";
    text_.insert(0, line);
}

std::string RunReport::textWithLf() const {
    std::string result;
    result.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') continue;
        result += text_[i];
    }
    return result;
}

} // namespace brevlane
