#include "core/pages/ReadmeTarget.h"

#include "core/pages/PageEscape.h"
#include "core/platform/AsciiText.h"

#include <vector>

namespace brevlane {

namespace {

bool isSpaceOrControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

bool isAsciiAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isSchemeByte(char c) {
    return isAsciiAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The lower-cased scheme of `url` read with every space and control byte removed (more than
// browsers remove, so no trick of spacing hides one); empty when it has none.
std::string schemeOf(std::string_view url) {
    std::string scheme;
    for (const char c : url) {
        if (isSpaceOrControl(c)) continue;
        if (c == ':') return scheme;
        if (scheme.empty() ? !isAsciiAlpha(c) : !isSchemeByte(c)) return {};
        scheme += lowerAscii(c);
    }
    return {};
}

// What browsers parse: tabs and line breaks removed anywhere, spaces and control bytes
// stripped from both ends.
std::string browserCleaned(std::string_view url) {
    while (!url.empty() && isSpaceOrControl(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && isSpaceOrControl(url.back()))
        url.remove_suffix(1);
    std::string cleaned;
    for (const char c : url)
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
    return cleaned;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = lowerAscii(c);
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// Servers decode escapes before they split a path, so "%2e%2e%2f" must count as "../".
std::string percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// `path` (decoded) applied to `place`; nothing when it climbs above the top. `folder` tells
// whether it names a folder (ends with a separator, "." or "..").
std::optional<std::vector<std::string>>
resolvedPath(std::string_view path, std::span<const std::string> place, bool& folder) {
    std::vector<std::string> resolved(place.begin(), place.end());
    while (true) {
        const auto end = path.find_first_of("/\\");
        const std::string_view segment = path.substr(0, end);
        folder = segment.empty() || segment == "." || segment == "..";
        if (segment == "..") {
            if (resolved.empty()) return std::nullopt;
            resolved.pop_back();
        } else if (!folder) {
            resolved.emplace_back(segment);
        }
        if (end == std::string_view::npos) return resolved;
        path.remove_prefix(end + 1);
    }
}

std::optional<std::string> checkedRelative(std::string_view target,
                                           std::span<const std::string> place) {
    const auto tailAt = target.find_first_of("?#");
    const std::string_view path = target.substr(0, tailAt);
    const std::string_view tail =
        tailAt == std::string_view::npos ? std::string_view{} : target.substr(tailAt);
    // "#part" and "?query" stay on the page itself.
    if (path.empty()) return std::string(target);
    const std::string decoded = percentDecoded(path);
    // From the server's root or, with two, another host: outside the tree either way.
    if (decoded.front() == '/' || decoded.front() == '\\') return std::nullopt;
    bool folder = false;
    const auto resolved = resolvedPath(decoded, place, folder);
    if (!resolved) return std::nullopt;

    std::size_t common = 0;
    while (common < place.size() && common < resolved->size() &&
           (*resolved)[common] == place[common])
        ++common;
    std::string out;
    for (std::size_t i = common; i < place.size(); ++i)
        out += "../";
    for (std::size_t i = common; i < resolved->size(); ++i) {
        appendPercentEncoded(out, (*resolved)[i]);
        if (i + 1 < resolved->size() || folder) out += '/';
    }
    if (out.empty()) out = "./";
    out += tail;
    return out;
}

bool isSlash(char c) {
    return c == '/' || c == '\\';
}

bool startsWithScheme(std::string_view url, std::string_view scheme) {
    if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (lowerAscii(url[i]) != scheme[i]) return false;
    return true;
}

} // namespace

std::optional<std::string> checkedTarget(std::string_view url, std::span<const std::string> place,
                                         TargetUse use) {
    const std::string cleaned = browserCleaned(url);
    const std::string scheme = schemeOf(url);
    if (scheme.empty()) return checkedRelative(cleaned, place);
    // A scheme that shows only once blanks inside it are gone is not one a browser reads: no
    // telling what it would make of it.
    if (!startsWithScheme(cleaned, scheme)) return std::nullopt;
    const std::string_view rest = std::string_view(cleaned).substr(scheme.size() + 1);
    // "http:x" without the slashes is relative to the page in a browser, "http:../../x" too.
    const bool withHost = rest.size() >= 2 && isSlash(rest[0]) && isSlash(rest[1]);
    if ((scheme == "http" || scheme == "https") && withHost) return cleaned;
    if (scheme == "mailto" && use == TargetUse::Link) return cleaned;
    return std::nullopt;
}

} // namespace brevlane
