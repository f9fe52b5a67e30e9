#pragma once

#include "core/settings/PageSettings.h"

#include <string>
#include <string_view>

namespace brevlane {

// Replaced by the folder's README (with --readme or a set that shows it), or by nothing.
inline constexpr std::string_view readmeMark = "<!--brevlane:readme-->";

// `page` with `readmeHtml` in place: at every `readmeMark` of the templates, and in a
// template without one (the default) just before the start template's last <table>, the one
// the rows go into. Not after the whole start template, where the rows begin: a browser moves
// what is not a row out in front of the table anyway, but a README's own table (GitHub's
// tables) would end the listing's table there and strand its rows. A start template without
// a <table> gets the README at its end. An empty `readmeHtml` takes the marks out.
void placeReadme(PageSettings& page, const std::string& readmeHtml);

// Whether the templates hold `readmeMark`.
bool holdsReadmeMark(const PageSettings& page);

} // namespace brevlane
