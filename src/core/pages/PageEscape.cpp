/*
 * Both escapers work the same way: copy the run up to the next special byte, write its
 * replacement, drop both from the view and repeat until it is empty.
 */
#include "core/pages/PageEscape.h"

#include <algorithm>

namespace brevlane {

void appendHtmlEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        // Runs of bytes that need no escape go in whole.
        const std::size_t plain = text.find_first_of("&<>\"'");
        out.append(text.substr(0, plain));
        if (plain == std::string_view::npos) break;
        switch (text[plain]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // Only the apostrophe is left here, as the search stops at no other byte.
        default:
            out += "&#39;";
        }
        text.remove_prefix(plain + 1);
    }
}

namespace {
// Explicit ASCII ranges keep the answer independent of the locale.
bool isUnreserved(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}
} // namespace

void appendPercentEncoded(std::string& out, std::string_view segment) {
    static constexpr char hex[] = "0123456789ABCDEF";
    while (!segment.empty()) {
        // Runs of bytes that need no encoding go in whole.
        const auto plain = static_cast<std::size_t>(
            std::find_if_not(segment.begin(), segment.end(), isUnreserved) - segment.begin());
        out.append(segment.substr(0, plain));
        if (plain == segment.size()) break;
        // Unsigned, so that bytes from 0x80 up don't give a negative index into `hex`.
        const auto byte = static_cast<unsigned char>(segment[plain]);
        // '#' is 0x23 and gives "%23". The array has no terminator, hence the explicit length 3.
        const char encoded[] = {'%', hex[byte >> 4], hex[byte & 0x0F]};
        out.append(encoded, 3);
        segment.remove_prefix(plain + 1);
    }
}

} // namespace brevlane
