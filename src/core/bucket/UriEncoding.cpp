/*
 * Percent-encodes bytes for S3 requests and decodes the keys S3 lists. The two directions are not
 * mirror images: encoding writes a space as %20, while decoding also reads "+" as one. Both work
 * byte by byte, so multi-byte characters are never interpreted.
 */
#include "core/bucket/UriEncoding.h"

namespace brevlane {

namespace {

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// Gives -1 for anything but a hex digit, which the decoder turns into no result.
int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

} // namespace

std::string uriEncode(std::string_view bytes, bool keepSlash) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    // Unsigned, so that bytes from 0x80 up index the digits correctly: 0xC3 becomes "%C3".
    for (unsigned char byte : bytes) {
        if (isUnreserved(byte) || (keepSlash && byte == '/')) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

std::optional<std::string> decodeListedKey(std::string_view encoded) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie within the text: "a%4" fails as 1 + 2 >= 3, "a%41" passes.
            if (i + 2 >= encoded.size()) return std::nullopt;
            int high = hexValue(encoded[i + 1]);
            int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace brevlane
