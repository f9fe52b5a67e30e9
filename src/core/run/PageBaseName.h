#pragma once

#include "core/platform/Failure.h"

#include <expected>
#include <string>
#include <string_view>

namespace brevlane {

// Whether `base` may name the pages of a run, checked before anything is written; a refusal is
// the bad-file-name failure of `page` (the top folder's page path), its detail the reason in
// words. A base that is empty or starts with "." makes every page a hidden file, one the run
// itself leaves off its listings and a web server may refuse to serve; a "/" would write
// outside each folder.
std::expected<void, Failure> checkPageBaseName(std::string_view base, std::string page);

} // namespace brevlane
