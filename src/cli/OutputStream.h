#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace brevlane {

// Standard output or standard error as the program writes to it. Every write and flush is
// checked, and the first failure is kept, so that the exit status can tell the truth about a
// report that never arrived. On a terminal, text is shown with its control characters escaped;
// files and pipes get the bytes as they are.
class OutputStream {
public:
    // `terminal` is whether what is written lands on a terminal (isatty of the descriptor).
    OutputStream(std::FILE* file, bool terminal);

    // Writes `text` (escaped on a terminal).
    void write(std::string_view text);
    // Writes `text` and a line end.
    void writeLine(std::string_view text);
    // Writes bytes of the program's own making (a progress line's cursor moves) unescaped.
    void writeControl(std::string_view bytes);
    // Pushes out what is buffered; false when this or any earlier write failed.
    bool flush();

    bool isTerminal() const { return terminal_; }
    bool failed() const { return error_ != 0; }
    // The system's error number of the first failure; 0 when nothing failed.
    int error() const { return error_; }

private:
    void put(std::string_view bytes);

    std::FILE* file_;
    bool terminal_;
    int error_ = 0;
};

} // namespace brevlane
