/*
 * Tests a page base name against three rules in turn and wraps the first one broken in a failure.
 */
#include "core/run/PageBaseName.h"

namespace brevlane {

namespace {

// An empty result means that no rule is broken. The views point at string literals, so they stay
// valid after the call.
std::string_view baseNameFault(std::string_view base) {
    if (base.empty()) return "the page base name is empty, which makes every page a hidden file";
    if (base.starts_with('.'))
        return "the page base name starts with \".\", which makes every page a hidden file";
    if (base.find('/') != std::string_view::npos)
        return "the page base name holds \"/\", which would write outside each folder";
    return {};
}

} // namespace

std::expected<void, Failure> checkPageBaseName(std::string_view base, std::string page) {
    const std::string_view fault = baseNameFault(base);
    if (fault.empty()) return {};
    return std::unexpected(
        Failure{FailureKind::BadFileName, std::move(page), 0, std::string(fault)});
}

} // namespace brevlane
