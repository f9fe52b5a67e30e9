#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brevlane {

// What a README's target is for: a link may also write mail, an image only shows a picture.
enum class TargetUse { Link, Image };

// The target a link or image of a README may have in the page of the folder `place` (its
// segments below the run's top, none for the top itself), or nothing when it must not be a
// link or image at all.
//
// Targets are read as browsers read them: tabs and line breaks removed, ends trimmed. One with
// a scheme stays (in that form) only when it is http:// or https:// (with a host: "http:x" is
// relative in a browser), or mailto: for a link; any other scheme (javascript:, vbscript:,
// data:, file:, ...) is refused, in any case, also when spaces or control bytes inside it
// would hide it ("java\tscript:", "java\x01script:"). One from the server's root or another
// host ("/x", "//host/x") is refused: it leaves the tree. A relative target is resolved as
// browsers and servers take it (percent escapes decoded, "\" a separator like "/", "." and
// ".." applied) and refused when it would go above the top; otherwise it is written back in
// that resolved form, each segment percent-encoded, so what the browser follows is what was
// checked. A query or fragment after the path is kept as written.
std::optional<std::string> checkedTarget(std::string_view url, std::span<const std::string> place,
                                         TargetUse use);

} // namespace brevlane
