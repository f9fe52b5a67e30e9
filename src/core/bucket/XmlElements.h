#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace brevlane {

// Reads an XML document with expat and reports each element as it closes: its path from the
// root ("ListBucketResult/Contents/Key", names as written, namespaces not resolved) and its
// own text (entities decoded; the text of child elements is theirs). A document that is not
// well-formed gives expat's message and line.
using XmlElementEnd = std::function<void(std::string_view path, std::string_view text)>;
std::expected<void, std::string> readXmlElements(std::string_view xml,
                                                 const XmlElementEnd& onElementEnd);

} // namespace brevlane
