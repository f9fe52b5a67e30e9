#include "core/pages/ReadmeHtml.h"

#include "core/pages/PageEscape.h"
#include "core/pages/ReadmeTarget.h"
#include "core/platform/Utf8Sequence.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <memory>
#include <mutex>
#include <vector>

namespace brevlane {

namespace {

struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterFree {
    void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};
struct TextFree {
    void operator()(char* text) const { cmark_get_default_mem_allocator()->free(text); }
};

// Without CMARK_OPT_UNSAFE raw HTML is left out; invalid UTF-8 becomes U+FFFD.
constexpr int renderOptions = CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8;

// GitHub's extensions. tagfilter only matters with raw HTML on; it is attached anyway so
// that turning raw HTML on some day cannot bring <script> back with it.
constexpr const char* extensionNames[] = {"table", "strikethrough", "autolink", "tagfilter",
                                          "tasklist"};

std::unique_ptr<cmark_parser, ParserFree> gfmParser() {
    // The library's registration is not thread-safe, and runs render on every core.
    static std::once_flag registered;
    std::call_once(registered, cmark_gfm_core_extensions_ensure_registered);
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(renderOptions));
    for (const char* name : extensionNames)
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    return parser;
}

// Puts the children of `node` (a link's text, an image's description) in its place.
void unwrap(cmark_node* node) {
    while (cmark_node* child = cmark_node_first_child(node))
        if (!cmark_node_insert_before(node, child)) break;
    // Whatever could not move goes with it: losing text is better than keeping a link.
    cmark_node_free(node);
}

// Every link and image target is checked before rendering; refused ones lose their element.
void checkTargets(cmark_node* document, std::span<const std::string> place) {
    std::vector<cmark_node*> targets;
    {
        const std::unique_ptr<cmark_iter, IterFree> iter(cmark_iter_new(document));
        for (auto event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
             event = cmark_iter_next(iter.get())) {
            cmark_node* node = cmark_iter_get_node(iter.get());
            const auto type = cmark_node_get_type(node);
            if (event == CMARK_EVENT_ENTER && (type == CMARK_NODE_LINK || type == CMARK_NODE_IMAGE))
                targets.push_back(node);
        }
    }
    // Innermost first: unwrapping an outer link then never frees a node still to be seen.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        cmark_node* node = *it;
        const char* url = cmark_node_get_url(node);
        const auto use =
            cmark_node_get_type(node) == CMARK_NODE_IMAGE ? TargetUse::Image : TargetUse::Link;
        const auto checked = checkedTarget(url ? url : "", place, use);
        if (!checked)
            unwrap(node);
        else if (*checked != (url ? url : ""))
            cmark_node_set_url(node, checked->c_str());
    }
}

} // namespace

bool readmeShownWhole(std::uint64_t size, const ReadmeOptions& options) {
    return size <= options.sizeLimit;
}

std::string readmeLinkHtml(std::string_view name) {
    std::string out = R"(<p class="readme"><a href=")";
    appendPercentEncoded(out, name);
    out += R"(">)";
    appendHtmlEscaped(out, name);
    out += "</a></p>\n";
    return out;
}

std::string markdownReadmeHtml(std::string_view markdown, std::span<const std::string> place) {
    const auto parser = gfmParser();
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    const std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
    checkTargets(document.get(), place);
    const std::unique_ptr<char, TextFree> html(cmark_render_html(
        document.get(), renderOptions, cmark_parser_get_syntax_extensions(parser.get())));
    return std::string(R"(<div class="readme">)") + "\n" + html.get() + "</div>\n";
}

std::string plainTextReadmeHtml(std::string_view text) {
    std::string out = R"(<pre class="readme">)";
    // A line break right after <pre> is dropped by HTML parsers; this one keeps the text's own.
    if (!text.empty() && (text.front() == '\n' || text.front() == '\r')) out += '\n';
    while (!text.empty()) {
        // utf8SequenceLength covers multi-byte sequences only.
        const bool ascii = static_cast<unsigned char>(text.front()) < 0x80;
        const std::size_t length = ascii ? 1 : utf8SequenceLength(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD, as the Markdown renderer shows such a byte
            text.remove_prefix(1);
        } else {
            appendHtmlEscaped(out, text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    out += "</pre>\n";
    return out;
}

std::string readmeHtml(const ReadmeChoice& readme, std::string_view bytes,
                       std::span<const std::string> place, const ReadmeOptions& options) {
    // The listed size may be older than the bytes read.
    if (!readmeShownWhole(bytes.size(), options)) return readmeLinkHtml(readme.name);
    return readme.format == ReadmeFormat::Markdown ? markdownReadmeHtml(bytes, place)
                                                   : plainTextReadmeHtml(bytes);
}

} // namespace brevlane
