/*
 * Puts CR LF before each folder, so the one `reset` leaves becomes the empty line under the
 * header.
 */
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

} // namespace brevlane
