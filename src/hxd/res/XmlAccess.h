// Reading the XML resource formats (font descriptions, interface texts) with their failure texts:
// "<element> is missing element <name>", "<element> is missing attribute <name>".
#pragma once

#include <pugixml.hpp>

#include "rt/Bytes.h"
#include "rt/String.h"

namespace hxd::res::xml {

// Parses UTF-8 XML; a document that does not parse fails with "XML error: <reason> at byte <n>".
// Whitespace-only text is kept so that inner markup prints back as written.
void parse(pugi::xml_document& doc, const rt::Bytes& bytes);
void parse(pugi::xml_document& doc, const rt::String& text);
// The document's first element; fails with "Invalid nodeType <kind>" when the first node is
// something else (or "Invalid nodeType Document" for a document without nodes).
pugi::xml_node root(const pugi::xml_document& doc);
// The first child element named name; fails when there is none.
pugi::xml_node node(pugi::xml_node parent, const char* name);
// The attribute's text; fails when the element lacks it.
rt::String att(pugi::xml_node el, const char* name);
bool has(pugi::xml_node el, const char* name);
// The children printed back as XML, unindented.
rt::String innerMarkup(pugi::xml_node el);
// The number at the start of text: decimal after optional blanks and sign, or hexadecimal after
// "0x"; stops at the first other character; 0 without digits. Wraps at 32 bits.
int32_t parseInt(const rt::String& text);

}  // namespace hxd::res::xml
