#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// Appends `text` with & < > " ' written as character references, so a file name shows as
// text and can never become markup. Other bytes, including non-UTF-8 ones, pass unchanged.
void appendHtmlEscaped(std::string& out, std::string_view text);

// Appends `segment` as one percent-encoded path segment: every byte outside
// A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex), so "a#b.txt" links to itself.
void appendPercentEncoded(std::string& out, std::string_view segment);

} // namespace brevlane
