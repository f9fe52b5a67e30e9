/*
 * Turns expat's start, end and text callbacks into one report per element, made as the element
 * closes. The callbacks share a Reader, whose stack of texts keeps a child's text apart from its
 * parent's. Reports go out during parsing, so a caller may have received some before a malformed
 * document returns its failure.
 */
#include "core/bucket/XmlElements.h"

#include <climits>
#include <expat.h>
#include <memory>
#include <vector>

namespace brevlane {

namespace {

struct Reader {
    const XmlElementEnd& onElementEnd;
    std::string path;
    // Grows and shrinks in step with `texts`.
    std::vector<std::size_t> pathLengths; // the path's length before each open element
    std::vector<std::string> texts;       // the text of each open element
};

void XMLCALL opened(void* data, const XML_Char* name, const XML_Char**) {
    auto& reader = *static_cast<Reader*>(data);
    // Saved before the separator is added: opening Key in "A/B" stores 3, and closing it cuts
    // "A/B/Key" back to "A/B".
    reader.pathLengths.push_back(reader.path.size());
    if (!reader.path.empty()) reader.path += '/';
    reader.path += name;
    reader.texts.emplace_back();
}

void XMLCALL closed(void* data, const XML_Char*) {
    auto& reader = *static_cast<Reader*>(data);
    // Reported before the pops, since both arguments refer to the reader's own strings.
    reader.onElementEnd(reader.path, reader.texts.back());
    reader.texts.pop_back();
    reader.path.resize(reader.pathLengths.back());
    reader.pathLengths.pop_back();
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
    auto& reader = *static_cast<Reader*>(data);
    // Expat may deliver one text in several pieces, hence the append.
    if (!reader.texts.empty()) reader.texts.back().append(text, static_cast<std::size_t>(length));
}

} // namespace

std::expected<void, std::string> readXmlElements(std::string_view xml,
                                                 const XmlElementEnd& onElementEnd) {
    // XML_Parse takes the length as an int.
    if (xml.size() > static_cast<std::size_t>(INT_MAX))
        return std::unexpected(std::string("XML document too large"));
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                        &XML_ParserFree);
    if (!parser) return std::unexpected(std::string("out of memory for the XML parser"));
    Reader reader{onElementEnd, {}, {}, {}};
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), opened, closed);
    XML_SetCharacterDataHandler(parser.get(), characters);
    // XML_TRUE marks the final piece, so an element left open is an error.
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) ==
        XML_STATUS_ERROR) {
        return std::unexpected(std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) +
                               " at line " +
                               std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }
    return {};
}

} // namespace brevlane
