/*
 * Turns an XML document into nested records, lists and texts by recursing over its elements. parse
 * names each child of the root by its id, parseXmlData decides between record, list and text, and
 * parseText turns a text with blanks into a function that fills them when called. Nodes between
 * elements that are not elements themselves, such as comments, are passed over.
 */
#include "hxd/res/DynamicText.h"

#include <cstring>

#include "hxd/res/XmlAccess.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/Stack.h"

namespace hxd::res {

namespace {

// Gives an empty node, which tests false, when x has no child element.
pugi::xml_node firstElement(pugi::xml_node x) {
    for (pugi::xml_node c = x.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) return c;
    return {};
}

rt::Ref<rt::Array> wrap(const rt::Value& v) { return rt::Array::of({v}); }

}  // namespace

rt::Ref<rt::Anon> DynamicText::parse(const rt::String& text) {
    pugi::xml_document doc;
    xml::parse(doc, text);
    pugi::xml_node root = xml::root(doc);
    auto result = rt::create<rt::Anon>();
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        rt::String id = xml::att(e, "id");
        result->set(id, parseXmlData(e, 1));
    }
    return result;
}

rt::Value DynamicText::parseXmlData(pugi::xml_node x) { return parseXmlData(x, 1); }

rt::Value DynamicText::parseXmlData(pugi::xml_node x, int depth) {
    rt::checkStack();
    // Children of the root start at depth 1, so 1000 nested levels pass and the next one fails.
    if (depth > MAX_DEPTH) rt::throwError("Nesting too deep");
    if (std::strcmp(x.name(), "g") == 0) {
        pugi::xml_node first = firstElement(x);
        // Only the first element is asked: an id there makes the whole group a record. An empty
        // group falls through and becomes an empty list.
        if (first && xml::has(first, "id")) {
            auto record = rt::create<rt::Anon>();
            for (pugi::xml_node c = first; c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element) continue;
                rt::String id = xml::att(c, "id");
                record->set(id, parseXmlData(c, depth + 1));
            }
            return rt::Value(record);
        }
        // Once one element is a list, every element is: texts are wrapped into one-element lists.
        auto list = rt::create<rt::Array>();
        bool isList = false;
        for (pugi::xml_node c = first; c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            rt::Value v = parseXmlData(c, depth + 1);
            bool vIsList = v.type() == rt::Type::Array;
            if (isList && !vIsList) v = rt::Value(wrap(v));
            // Runs once, at the first list met: "a" followed by ["b"] becomes [["a"], ["b"]].
            if (!isList && vIsList) {
                for (auto& item : list->items)
                    if (item.type() != rt::Type::Array) item = rt::Value(wrap(item));
                isList = true;
            }
            list->push(v);
        }
        return rt::Value(list);
    }
    if (std::strcmp(x.name(), "t") == 0) return parseText(xml::innerMarkup(x));
    rt::throwError(rt::Value(rt::String("Unknown tag ") + rt::String(x.name())));
}

rt::Value DynamicText::parseText(const rt::String& s) {
    if (s.indexOf("::") < 0) return rt::Value(s);
    // s is captured by copy because the function outlives this call.
    return rt::Value(rt::fn([s](rt::Value vars) -> rt::String {
        rt::String text = s;
        if (auto anon = vars.as<rt::Anon>()) {
            // Fields are filled one after another: with name = Bob, "Hi ::name::" splits into "Hi
            // " and "", which join as "Hi Bob". Blanks without a matching field stay in the text.
            for (auto& [name, value] : anon->fields())
                text = rt::String::join(text.split(rt::String("::") + name + rt::String("::")), value.toString());
        }
        return text;
    }));
}

}  // namespace hxd::res

QV_REFLECT(hxd::res::DynamicText, "hxd.res.DynamicText") {}
