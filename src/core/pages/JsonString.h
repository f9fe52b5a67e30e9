#pragma once

#include <string>
#include <string_view>

namespace brevlane {

// Appends `bytes` as a JSON string, quotes included. Valid UTF-8 passes as it is; each byte
// that is not part of a valid UTF-8 sequence is written as \udcXX (XX its value), the
// surrogate-escape convention that Python's os.fsencode turns back into the byte. Quotes,
// backslashes and control characters are escaped, and so are < > & so that the text cannot
// become markup where it is shown as HTML by mistake.
void appendJsonString(std::string& out, std::string_view bytes);

} // namespace brevlane
