#include "core/pages/PageEscape.h"

#include <algorithm>
#include <array>

namespace brevlane {

namespace {

// The bytes HTML text and attribute values escape, one look-up a byte.
constexpr auto escapedBytes = [] {
    std::array<bool, 256> escaped{};
    for (const unsigned char c : {'&', '<', '>', '"', '\''})
        escaped[c] = true;
    return escaped;
}();

} // namespace

void appendHtmlEscaped(std::string& out, std::string_view text) {
    // Runs without a character to escape (a digest, most names) go in whole.
    while (!text.empty()) {
        std::size_t special = 0;
        while (special < text.size() && !escapedBytes[static_cast<unsigned char>(text[special])])
            ++special;
        out.append(text.data(), special);
        if (special == text.size()) return;
        switch (text[special]) {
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
        default:
            out += "&#39;";
        }
        text.remove_prefix(special + 1);
    }
}

namespace {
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
        const auto byte = static_cast<unsigned char>(segment[plain]);
        const char encoded[] = {'%', hex[byte >> 4], hex[byte & 0x0F]};
        out.append(encoded, 3);
        segment.remove_prefix(plain + 1);
    }
}

} // namespace brevlane
