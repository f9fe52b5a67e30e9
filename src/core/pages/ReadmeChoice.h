#pragma once

#include "core/platform/Entry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace brevlane {

// How a README's bytes become HTML.
enum class ReadmeFormat {
    Markdown,  // README.md, README.markdown: CommonMark with GitHub's extensions
    PlainText, // README.txt, README: preformatted text
};

// The file a folder's page shows above its table.
struct ReadmeChoice {
    std::string name; // as the folder lists it, in its own case
    ReadmeFormat format = ReadmeFormat::Markdown;
    std::uint64_t size = 0; // bytes, as listed
};

// The README among a folder's listed entries (already filtered by the publishing rules):
// README.md, else README.markdown, README.txt, README, names compared in any ASCII case. Only
// regular files count: a link to one is not read, so a README cannot pull in a file from
// elsewhere. Of two names that differ in case only, the first listed wins.
std::optional<ReadmeChoice> chooseReadme(const FolderEntries& entries);

} // namespace brevlane
