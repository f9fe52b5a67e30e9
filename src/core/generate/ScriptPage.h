#pragma once

#include "generate/GeneratorContext.h"

#include <cstdint>
#include <string>

namespace brevlane {

// Writes the server-script page base + "." + kind into `folder` (a path ending with "/"): classic
// ASP that lists the folder each time the web server serves the page. The folder's entries
// are never read. Returns 0, or 1 after a failure was shown.
std::int32_t CreateScriptPage(GeneratorContext& context, const std::string& folder,
                              const std::string& base, const std::string& kind, bool showSize,
                              bool showDate);

// The pieces of the page, exposed for their own rules.

// "../" + the folder's own name (the text after the last "/" once the final "/" is dropped);
// empty for the root "/".
std::string scriptRelativePath(const std::string& folder);

// The text between the quotes of a VBScript string literal that evaluates to `text`: each "
// doubled, CR and LF joined in as vbCr and vbLf (a literal cannot span lines), and each "%>"
// split so that it cannot end the script block.
std::string vbStringContent(const std::string& text);

// The right-hand side of the page's file-type test for `fileList`.
std::string scriptFileTypeCondition(const std::vector<std::string>& fileList);

// The whole page text.
std::string scriptPageText(const PageSettings& page, const std::string& folder,
                           const std::string& base, const std::string& kind, bool showSize,
                           bool showDate);

} // namespace brevlane
