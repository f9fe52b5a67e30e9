#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// The report of the latest run: an optional date line, the header, an empty line and one line
// per visited folder, separated by CR LF with none after the last line.
class RunReport {
public:
    static constexpr std::string_view header = "Sucessfully Created File(s) in:";

    RunReport() { reset(); }

    // The header line and one CR LF: the text before a run and after a reset.
    void reset();
    void addFolder(std::string_view folder);
    void prependDateLine(std::string_view dateLine);
    // The user's own edit of the whole text, kept as typed.
    void setText(std::string text) { text_ = std::move(text); }

    // As the report window and the log file hold it.
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace brevlane
