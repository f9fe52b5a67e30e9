#pragma once

#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"
#include "core/tree/TreeRules.h"

#include <cstdint>
#include <string>

namespace brevlane {

// The pieces of the page, exposed for their own rules.

// "../" + the folder's own name (the text after the last "/" once the final "/" is dropped);
// empty for the root "/".
std::string scriptRelativePath(const std::string& folder);

// The text between the quotes of a VBScript string literal that evaluates to `text`: each "
// doubled, CR and LF joined in as vbCr and vbLf (a literal cannot span lines), and each "%>"
// split so that it cannot end the script block.
std::string vbStringContent(const std::string& text);

// `html` (a README's, which holds no raw HTML of its own) made safe to stand as plain page
// text in the page: no "<%" or "%>" (ASP's script blocks) and no "<!--#" (a server-side
// include) is left in it; each such "<" or ">" becomes its character reference, which reads
// the same in a browser.
std::string scriptPageStaticHtml(const std::string& html);

// The right-hand side of the page's file-type test for `fileList`.
std::string scriptFileTypeCondition(const std::vector<std::string>& fileList);

// The whole page text, with date cells that show the time `date` chooses. With `rules`, the
// page lists only the entries they leave in.
std::string scriptPageText(const PageSettings& page, const std::string& folder,
                           const std::string& base, const std::string& kind, bool showSize,
                           bool showDate, DateShown date = DateShown::Created,
                           const FolderRules* rules = nullptr);

} // namespace brevlane
