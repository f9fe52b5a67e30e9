#include "cli/OutputStream.h"

#include "cli/TerminalEscape.h"

#include <cerrno>

namespace brevlane {

OutputStream::OutputStream(std::FILE* file, bool terminal) : file_(file), terminal_(terminal) {}

void OutputStream::write(std::string_view text) {
    if (terminal_)
        put(escapeForTerminal(text));
    else
        put(text);
}

void OutputStream::writeLine(std::string_view text) {
    write(text);
    put("\n");
}

void OutputStream::writeControl(std::string_view bytes) {
    put(bytes);
}

bool OutputStream::flush() {
    if (std::fflush(file_) != 0 && error_ == 0) {
        const int error = errno;
        error_ = error != 0 ? error : EIO;
    }
    return !failed();
}

void OutputStream::put(std::string_view bytes) {
    if (bytes.empty() || failed()) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        const int error = errno;
        error_ = error != 0 ? error : EIO;
    }
}

} // namespace brevlane
