/*
 * Loads XML from bytes or strings into a pugi document and reads elements, attributes, inner
 * markup and integers out of it. A caller parses into a document it owns, takes root() and goes
 * down with node(), att() and has(). The handles returned point into that document, so it must
 * outlive them. Parse errors and absent nodes or attributes are thrown as text through
 * rt::throwError, while has() and parseInt() report absence or a lack of digits in their result.
 */
#include "hxd/res/XmlAccess.h"

#include <sstream>
#include "rt/Error.h"

namespace hxd::res::xml {

namespace {

// The pugi defaults drop comments, processing instructions, the declaration and the doctype. The
// added flag keeps text nodes made of blanks alone, which innerMarkup() needs.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_ws_pcdata;

const char* kindName(pugi::xml_node_type t) {
    switch (t) {
        case pugi::node_element: return "Element";
        case pugi::node_pcdata: return "PCData";
        case pugi::node_cdata: return "CData";
        case pugi::node_comment: return "Comment";
        case pugi::node_doctype: return "DocType";
        case pugi::node_pi: return "ProcessingInstruction";
        default: return "Document";
    }
}

void check(const pugi::xml_parse_result& r) {
    // A document without elements parses; root() then names what it holds instead.
    if (!r && r.status != pugi::status_no_document_element) rt::throwError(rt::Value(rt::String(std::string("XML error: ") + r.description() + " at byte " + std::to_string(r.offset))));
}

}  // namespace

void parse(pugi::xml_document& doc, const rt::Bytes& bytes) {
    check(doc.load_buffer(bytes.data.data(), bytes.data.size(), kParseFlags, pugi::encoding_utf8));
}

void parse(pugi::xml_document& doc, const rt::String& text) {
    // load_buffer copies its input, so this local string may go away afterwards. Error offsets
    // count bytes of this UTF-8 form, not units of the original string.
    std::string u = text.utf8();
    check(doc.load_buffer(u.data(), u.size(), kParseFlags, pugi::encoding_utf8));
}

pugi::xml_node root(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) continue;
        // Blanks between the declaration and the root element are not a node of their own.
        if (n.type() == pugi::node_pcdata && std::string_view(n.value()).find_first_not_of(" \t\r\n") == std::string_view::npos)
            continue;
        if (n.type() == pugi::node_element) return n;
        rt::throwError(rt::Value(rt::String("Invalid nodeType ") + rt::String(kindName(n.type()))));
    }
    rt::throwError("Invalid nodeType Document");
}

// Looks at direct children, not at deeper descendants. pugi returns a null handle when nothing
// matches, and that is turned into the error here.
pugi::xml_node node(pugi::xml_node parent, const char* name) {
    pugi::xml_node n = parent.child(name);
    if (!n) rt::throwError(rt::Value(rt::String(parent.name()) + rt::String(" is missing element ") + rt::String(name)));
    return n;
}

// An attribute that is present but empty gives an empty string; absence alone is the error.
rt::String att(pugi::xml_node el, const char* name) {
    pugi::xml_attribute a = el.attribute(name);
    if (!a) rt::throwError(rt::Value(rt::String(el.name()) + rt::String(" is missing attribute ") + rt::String(name)));
    return rt::String(a.value());
}

bool has(pugi::xml_node el, const char* name) { return bool(el.attribute(name)); }

rt::String innerMarkup(pugi::xml_node el) {
    std::ostringstream out;
    // Children are printed one after another without the enclosing tag, and raw format adds no
    // line breaks: <p>a <b>x</b></p> gives a <b>x</b>.
    for (pugi::xml_node c = el.first_child(); c; c = c.next_sibling())
        c.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return rt::String(out.str());
}

int32_t parseInt(const rt::String& text) {
    std::u16string_view s = text.view();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) i++;
    // Hexadecimal is tested before the sign, so "-0x10" takes the decimal path and stops at the x
    // with 0. "0xFFFFFFFF" gives -1.
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        uint32_t v = 0;
        for (i += 2; i < s.size(); i++) {
            char16_t c = s[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) break;
            v = v * 16 + uint32_t(d);
        }
        return int32_t(v);
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Digits gather in an unsigned value, because signed overflow would be undefined. For "-5" the
    // last line computes 0 - 5 = 4294967291, which converts to -5.
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) v = v * 10 + uint32_t(s[i] - '0');
    return int32_t(negative ? 0u - v : v);
}

}  // namespace hxd::res::xml
