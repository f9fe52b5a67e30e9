#pragma once

#include "core/settings/PageSettings.h"
#include "core/settings/PublishOptions.h"

#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// Marks a template puts where the run writes per-folder text. A template without them gets
// pages byte for byte as before.
//
// Replaced by the path from the run's start folder down to the page's folder, each part a
// link to that folder's page, and on every page but the top a link to the folder above.
inline constexpr std::string_view trailMark = "<!--brevlane:trail-->";
// Replaced by <meta name="brevlane-dates" content="created"> (or "modified"), and date cells
// then hold a <time datetime="…"> with the UTC time to the minute, for the page's script.
inline constexpr std::string_view datesMark = "<!--brevlane:dates-->";

// The relative link from a folder `levels` below another up to that one's page:
// "../index.html", "../../index.html", …
std::string upLink(std::size_t levels, const std::string& base, const std::string& kind);

// The breadcrumbs and parent link that stand for `trailMark` on the page of `folder`, a
// folder of the tree below `start` (both paths ending with "/"). The top and the
// `nearCrumbs` folders above `folder` are links; the folders between them, when there are two
// or more, give way to one "…", so that a page grows with its depth by a `../` per level and
// no more.
inline constexpr std::size_t nearCrumbs = 3;
std::string trailText(const std::string& start, const std::string& folder, const std::string& base,
                      const std::string& kind);

// The row that leads to the folder above: a folder row named "..", with empty size and date
// cells where the page has those columns.
std::string parentRowText(const PageSettings& page, const std::string& base,
                          const std::string& kind);

// What follows the parent row in a page whose template sorts with the default template's
// script (`splitRows`), so that the row stays first in every order; nothing for another.
std::string_view parentRowKeeper(const PageSettings& page);

// Whether the templates ask for machine-readable times in date cells.
bool wantsTimes(const PageSettings& page);

// The page settings for the page of `folder` below `start`: the marks replaced, and the
// parent row after the start template with `publish.parentLink` (never on the top page);
// nothing when the page needs none of these.
std::optional<PageSettings> withWaysUp(const PageSettings& page, const std::string& start,
                                       const std::string& folder, const std::string& base,
                                       const std::string& kind, const PublishOptions& publish);

} // namespace brevlane
