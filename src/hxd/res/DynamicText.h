// Interface texts: an XML document of groups (g) and texts (t) turned into plain values. A group
// whose first child has an id is a record (rt::Anon), otherwise a list (rt::Array); a text is a
// string, or a function filling its "::name::" blanks from an object's fields.
#pragma once

#include "rt/Class.h"

namespace pugi {
class xml_node;  // <pugixml.hpp>, included by the units that read XML
}

namespace hxd::res {

class DynamicText : public rt::Object {
    QV_CLASS(DynamicText, rt::Object)
public:
    // The top-level record: one field per child of the root, named by its id.
    static rt::Ref<rt::Anon> parse(const rt::String& xml);
    // The value of one g or t element; other names fail with "Unknown tag <name>".
    static rt::Value parseXmlData(pugi::xml_node x);
    // The text itself, or the blank-filling function when it contains "::".
    static rt::Value parseText(const rt::String& s);

    // Groups nested deeper fail with "Nesting too deep" (like the tagged text reader): the tree is
    // kept for the whole run and freed by recursion, at exit on a small stack.
    static constexpr int MAX_DEPTH = 1000;

private:
    static rt::Value parseXmlData(pugi::xml_node x, int depth);
};

}  // namespace hxd::res
