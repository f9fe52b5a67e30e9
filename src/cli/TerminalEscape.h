#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// `text` as a terminal may show it without being steered by it, in the manner of `ls -b`:
// control characters (C0, DEL, and C1 written in UTF-8) and bytes that are not UTF-8 become
// C escapes ("\n", "\t", ...) or three-digit octal ones ("\033"), and a backslash is doubled
// so that every escape reads back to one byte sequence. Printable text, UTF-8 included, stays.
std::string escapeForTerminal(std::string_view text);

} // namespace brevlane
