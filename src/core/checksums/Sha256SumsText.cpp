/*
 * Builds checksum lines by choosing the name to write, escaping it if needed and joining it to the
 * hex digest.
 */
#include "core/checksums/Sha256SumsText.h"

#include <string_view>

namespace brevlane {

namespace {

void appendEscaped(std::string& line, std::string_view name) {
    for (const char c : name) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
}

} // namespace

std::string sha256SumsLine(const SumsEntry& entry) {
    const std::string_view name = entry.name == "-" ? std::string_view("./-") : entry.name;
    // One special character anywhere marks the whole line, since the leading backslash tells the
    // reader to undo the escapes.
    const bool escaped = name.find_first_of("\\\n\r") != std::string_view::npos;
    std::string line;
    // Room for 64 hex digits, two spaces, the line feed and a leading backslash; escapes in the
    // name may still make the string grow.
    line.reserve(name.size() + 70);
    if (escaped) line += '\\';
    line += hexOf(entry.digest);
    line += "  ";
    if (escaped)
        appendEscaped(line, name);
    else
        line += name;
    line += '\n';
    return line;
}

std::string sha256SumsText(std::span<const SumsEntry> entries) {
    std::string text;
    for (const SumsEntry& entry : entries)
        text += sha256SumsLine(entry);
    return text;
}

} // namespace brevlane
