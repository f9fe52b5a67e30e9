#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brevlane {

// The whole number an interval field holds: a plain decimal number with optional blanks around
// it, an optional sign and an optional fractional part, rounded to the nearest whole number with
// a half going to the even neighbour ("2.5" -> 2, "3.5" -> 4). Anything else ("abc", "1e3",
// "0x10", "") is not a number, and neither is a value outside [lowest, highest]: a counter never
// wraps.
std::optional<std::int64_t> convertIntervalNumber(std::string_view text, std::int64_t lowest,
                                                  std::int64_t highest);

// Plain decimal: no leading zeros, a minus sign when negative.
std::string writeIntervalNumber(std::int64_t number);

} // namespace brevlane
