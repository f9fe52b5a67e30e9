#pragma once

#include "core/pages/ReadmeChoice.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace brevlane {

struct ReadmeOptions {
    // Bytes a README may have and still be shown on the page; a larger one is shown as a link
    // to it, so one huge upload cannot make every run slow or a page huge.
    // Default: 1 MiB.
    std::uint64_t sizeLimit = 1024 * 1024;
};

// Whether a README of `size` bytes is shown whole; the caller need not read a larger one.
bool readmeShownWhole(std::uint64_t size, const ReadmeOptions& options);

// The HTML that stands for a README too large to show: a paragraph with a link to it, its
// name percent-encoded in the link and HTML-escaped as its text.
std::string readmeLinkHtml(std::string_view name);

// The README `readme` with the contents `bytes`, in the page of the folder `place` (its
// segments below the run's top): Markdown rendered, plain text preformatted, each in an
// element of class "readme", or the link of `readmeLinkHtml` when `bytes` is over the limit.
// The HTML is inert whatever the bytes are (invalid UTF-8 shows as U+FFFD): raw HTML is
// dropped, and links and images are kept only where `checkedTarget` allows them.
std::string readmeHtml(const ReadmeChoice& readme, std::string_view bytes,
                       std::span<const std::string> place, const ReadmeOptions& options);

// The two renderings on their own.
std::string markdownReadmeHtml(std::string_view markdown, std::span<const std::string> place);
std::string plainTextReadmeHtml(std::string_view text);

} // namespace brevlane
