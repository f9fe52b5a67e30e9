#pragma once

#include <cstddef>
#include <string_view>

namespace brevlane {

// The length of the well-formed UTF-8 sequence that starts `text` (Unicode's table of
// well-formed byte sequences), or 0 when it is not one: a stray continuation byte, a cut
// sequence, an overlong form, a surrogate, anything beyond U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text);

} // namespace brevlane
