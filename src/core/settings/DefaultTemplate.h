#pragma once

#include <string>

namespace brevlane {

// The start of the default page: document head, the sort and hover script, style sheet, the
// table tag and its heading row. Every line ends with CR LF.
const std::string& defaultHtmlStart();

// "</TABLE>", "</BODY>", "</HTML>", each ended by CR LF.
const std::string& defaultHtmlEnd();

} // namespace brevlane
