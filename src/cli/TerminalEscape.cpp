#include "cli/TerminalEscape.h"

#include "core/platform/Utf8Sequence.h"

#include <cstddef>

namespace brevlane {

namespace {

void appendOctal(std::string& out, unsigned char byte) {
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

void appendEscapedAscii(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\\':
        out += "\\\\";
        return;
    default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f)
        appendOctal(out, byte);
    else
        out += static_cast<char>(byte);
}


} // namespace

std::string escapeForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            appendEscapedAscii(out, byte);
            ++i;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text.substr(i));
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8; a terminal may act on
        // them (U+009B starts a control sequence like ESC [).
        const bool c1Control =
            length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (length == 0 || c1Control) {
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < count; ++k)
                appendOctal(out, static_cast<unsigned char>(text[i + k]));
            i += count;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace brevlane
