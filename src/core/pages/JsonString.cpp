/*
 * Escapes in one pass, where `at` moves on by a whole valid UTF-8 sequence or by a single byte, so
 * a character is never split.
 */
#include "core/pages/JsonString.h"

#include "core/platform/Utf8Sequence.h"

namespace brevlane {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendEscape(std::string& out, unsigned value) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigits[(value >> shift) & 0xf];
}


} // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x80) {
            if (const std::size_t length = utf8SequenceLength(bytes.substr(at))) {
                out.append(bytes.substr(at, length));
                at += length;
            } else {
                appendEscape(out, 0xdc00 + c);
                ++at;
            }
            continue;
        }
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0x7f) {
            appendEscape(out, c);
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    out += '"';
}

} // namespace brevlane
