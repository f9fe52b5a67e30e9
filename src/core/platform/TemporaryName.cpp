/*
 * Builds and recognises temporary names from one set of constants, so the writing side and the
 * checking side agree on the length and on where the key sits.
 */
#include "core/platform/TemporaryName.h"

#include <charconv>
#include <cstdio>

namespace brevlane {

namespace {
constexpr std::string_view prefix = ".brevlane-";
constexpr std::string_view suffix = ".tmp";
constexpr std::size_t hexDigits = 32;

bool lowerHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}
} // namespace

std::string temporaryName(std::uint64_t key, std::uint64_t random) {
    // One byte more than the digits, for the terminator snprintf writes. The zero padding keeps
    // the length fixed: key 1 still fills 16 digits.
    char digits[hexDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(key),
                  static_cast<unsigned long long>(random));
    return std::string(prefix) + digits + std::string(suffix);
}

bool isTemporaryName(std::string_view name) {
    // The length is compared first, so the substr further on cannot start past the end of a short
    // name.
    return name.size() == prefix.size() + hexDigits + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) && lowerHex(name.substr(prefix.size(), hexDigits));
}

std::optional<std::uint64_t> temporaryNameKey(std::string_view name) {
    if (!isTemporaryName(name)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size(), hexDigits / 2);
    std::uint64_t key = 0;
    // Cannot fail or overflow: the check above leaves 16 hex digits, which fit 64 bits.
    std::from_chars(digits.data(), digits.data() + digits.size(), key, 16);
    return key;
}

} // namespace brevlane
