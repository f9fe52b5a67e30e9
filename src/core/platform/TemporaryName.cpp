#include "platform/TemporaryName.h"

#include <charconv>

namespace brevlane {

namespace {
constexpr std::string_view prefix = ".brevlane-";
constexpr std::string_view suffix = ".tmp";

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}
} // namespace

std::string temporaryName(long process, std::uint64_t counter) {
    return std::string(prefix) + std::to_string(process) + "-" + std::to_string(counter) +
           std::string(suffix);
}

std::optional<long> temporaryNameProcess(std::string_view name) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
    const std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto dash = middle.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view process = middle.substr(0, dash);
    if (!allDigits(process) || !allDigits(middle.substr(dash + 1))) return std::nullopt;
    long value = 0;
    const auto [end, error] =
        std::from_chars(process.data(), process.data() + process.size(), value);
    if (error != std::errc() || end != process.data() + process.size() || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace brevlane
