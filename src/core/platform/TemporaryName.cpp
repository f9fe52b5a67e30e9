/*
 * Builds the names of temporary files and run files from numbers, and recognises them by length,
 * fixed ends and lower-case hex digits. Temporary names are parsed in one chain: middle strips the
 * ends and checks the first 32 digits, depthDigitsOf judges what follows, and the public queries
 * build on its answer. The functions share only constants, so they need no order of calls.
 */
#include "core/platform/TemporaryName.h"

#include <charconv>
#include <cstdio>

namespace brevlane {

namespace {
constexpr std::string_view prefix = ".brevlane-";
constexpr std::string_view suffix = ".tmp";
constexpr std::string_view runSuffix = ".run";
constexpr std::size_t hexDigits = 32;
constexpr std::size_t keyDigits = 16;
constexpr std::size_t depthDigits = 8; // at most

// Empty text passes too, so callers settle the length themselves.
bool lowerHex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// What stands between the prefix and the suffix, when `name` has both around the 32 digits.
std::optional<std::string_view> middle(std::string_view name) {
    // The length test also keeps prefix and suffix from overlapping and leaves at least 32
    // characters for the cut below.
    if (name.size() < prefix.size() + hexDigits + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    const std::string_view inner =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (!lowerHex(inner.substr(0, hexDigits))) return std::nullopt;
    return inner;
}

// The depth digits of a run's temporary name ("" for a name of a locked file), when it is one.
std::optional<std::string_view> depthDigitsOf(std::string_view name) {
    const auto inner = middle(name);
    if (!inner) return std::nullopt;
    if (inner->size() == hexDigits) return std::string_view();
    const std::string_view depth = inner->substr(hexDigits);
    // At least one digit must follow the hyphen: "-1f" gives "1f", while a lone "-" is refused.
    if (depth.size() < 2 || depth.size() > depthDigits + 1 || depth[0] != '-' ||
        !lowerHex(depth.substr(1)))
        return std::nullopt;
    return depth.substr(1);
}

// Leaves the conversion result unchecked: callers pass 1 to 16 digits already tested as hex, which
// fit 64 bits.
std::uint64_t hexValue(std::string_view digits) {
    std::uint64_t value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    return value;
}
} // namespace

std::string temporaryName(std::uint64_t key, std::uint64_t random) {
    char digits[hexDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx%016llx", static_cast<unsigned long long>(key),
                  static_cast<unsigned long long>(random));
    return std::string(prefix) + digits + std::string(suffix);
}

std::string runTemporaryName(std::uint64_t key, std::uint64_t random, std::uint32_t depth) {
    // 32 digits, the hyphen, up to 8 depth digits (ffffffff) and the terminating null: 42 bytes.
    char digits[hexDigits + depthDigits + 2];
    std::snprintf(digits, sizeof digits, "%016llx%016llx-%x", static_cast<unsigned long long>(key),
                  static_cast<unsigned long long>(random), static_cast<unsigned>(depth));
    return std::string(prefix) + digits + std::string(suffix);
}

bool isTemporaryName(std::string_view name) {
    return depthDigitsOf(name).has_value();
}

std::optional<std::uint64_t> temporaryNameKey(std::string_view name) {
    if (!isTemporaryName(name)) return std::nullopt;
    return hexValue(name.substr(prefix.size(), keyDigits));
}

std::optional<std::uint32_t> temporaryNameDepth(std::string_view name) {
    const auto digits = depthDigitsOf(name);
    // Empty digits mean a name without a depth, which differs from depth 0, written "-0".
    if (!digits || digits->empty()) return std::nullopt;
    return static_cast<std::uint32_t>(hexValue(*digits));
}

std::string runFileName(std::uint64_t key) {
    char digits[keyDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(key));
    return std::string(prefix) + digits + std::string(runSuffix);
}

bool isRunFileName(std::string_view name) {
    // The exact length comes first, so the substr cannot start past the end.
    return name.size() == prefix.size() + keyDigits + runSuffix.size() &&
           name.starts_with(prefix) && name.ends_with(runSuffix) &&
           lowerHex(name.substr(prefix.size(), keyDigits));
}

} // namespace brevlane
