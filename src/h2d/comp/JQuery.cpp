/*
 * Selects components of a tree by selector and applies one operation to the whole selection.
 * construct climbs to the topmost component and resolves the query from there; find, filter and
 * notQuery then build new objects with the same root, leaving the current selection unchanged. The
 * operations return this object so that calls can be chained, while the getters read the first
 * selected component. Selector text goes through the style sheet parser and the engine's rule
 * matching, so a query matches just as a style rule does.
 */
#include "h2d/comp/JQuery.h"

#include <algorithm>

#include "h2d/comp/Input.h"
#include "h2d/comp/Label.h"
#include "h2d/comp/Select.h"
#include "h2d/comp/Slider.h"
#include "h2d/css/Engine.h"
#include "h2d/css/Parser.h"
#include "h2d/css/Style.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace h2d::comp {

namespace {

// Tests c itself, then goes down through its child components in their order, so a parent comes
// before its children in the result.
void jqueryLookupRec(Component* c, const std::vector<rt::Ref<css::CssClass>>& rules, std::vector<rt::Ref<Component>>& out) {
    if (JQuery::matchQuery(rules, *c)) out.push_back(rt::Ref<Component>(c));
    for (auto& k : c->components) jqueryLookupRec(k.get(), rules, out);
}

// Compares by address: two components with equal names and classes are still different.
bool jqueryHas(const std::vector<rt::Ref<Component>>& list, const Component* c) {
    return std::any_of(list.begin(), list.end(), [&](const rt::Ref<Component>& k) { return k.get() == c; });
}

}  // namespace

void JQuery::construct(const rt::Ref<Component>& c, const rt::Value& query) {
    // Must be set before getSet, which searches a selector from the root, not from the component
    // passed in.
    root = rt::Ref<Component>(c->topComponent());
    select = getSet(query);
}

// Does not return: value-returning callers end right after calling it.
void JQuery::invalid(const rt::Value& query) { rt::throwError(rt::String("Invalid JQuery ") + query.toString()); }

// Null gives an empty selection, text is looked up from the root, and a component selects itself.
// An array must hold components throughout; one other item rejects the whole query.
std::vector<rt::Ref<Component>> JQuery::getSet(const rt::Value& query) {
    if (query.isNull()) return {};
    if (query.isString()) return lookup(root.get(), query.asString());
    if (auto c = query.as<Component>()) return {c};
    if (auto a = query.as<rt::Array>()) {
        std::vector<rt::Ref<Component>> out;
        for (auto& v : a->items) {
            auto c = v.as<Component>();
            if (!c) invalid(query);
            out.push_back(c);
        }
        return out;
    }
    invalid(query);
}

std::vector<rt::Ref<css::CssClass>> JQuery::parseQuery(const rt::String& selector) {
    return css::Parser().parseClasses(selector);
}

std::vector<rt::Ref<Component>> JQuery::lookup(Component* c, const rt::String& selector) {
    auto rules = parseQuery(selector);
    std::vector<rt::Ref<Component>> out;
    jqueryLookupRec(c, rules, out);
    return out;
}

// One matching rule is enough, and an empty rule list matches nothing.
bool JQuery::matchQuery(const std::vector<rt::Ref<css::CssClass>>& rules, const Component& c) {
    return std::any_of(rules.begin(), rules.end(), [&](const rt::Ref<css::CssClass>& r) { return css::Engine::ruleMatch(*r, c); });
}

// The null query builds an empty selection without a search, and the given list then replaces it.
rt::Ref<JQuery> JQuery::with(std::vector<rt::Ref<Component>> sel) {
    auto q = rt::create<JQuery>(root, rt::Value());
    q->select = std::move(sel);
    return q;
}

rt::Ref<JQuery> JQuery::find(const rt::Value& query) {
    if (query.isString()) {
        auto rules = parseQuery(query.asString());
        std::vector<rt::Ref<Component>> out;
        // The selected components are tested as well as those below them. If a box and a panel
        // inside it are both selected, a match inside the panel is reached from both and listed
        // twice.
        for (auto& c : select) jqueryLookupRec(c.get(), rules, out);
        return with(std::move(out));
    }
    if (auto c = query.as<Component>()) {
        // A component that is selected already gives nothing; another one gives itself.
        if (jqueryHas(select, c.get())) return with({});
        return with({c});
    }
    invalid(query);
}

// Keeps the order of the selection. Accepts a selector, another JQuery (the components in both) or
// one component, which gives a selection of one or none.
rt::Ref<JQuery> JQuery::filter(const rt::Value& query) {
    std::vector<rt::Ref<Component>> out;
    if (query.isString()) {
        auto rules = parseQuery(query.asString());
        for (auto& c : select)
            if (matchQuery(rules, *c)) out.push_back(c);
    } else if (auto q = query.as<JQuery>()) {
        for (auto& c : select)
            if (jqueryHas(q->select, c.get())) out.push_back(c);
    } else if (auto c = query.as<Component>()) {
        if (jqueryHas(select, c.get())) out.push_back(c);
    } else {
        invalid(query);
    }
    return with(std::move(out));
}

// The complement of filter for the same query: what filter keeps is left out here, and the rest
// stays in order.
rt::Ref<JQuery> JQuery::notQuery(const rt::Value& query) {
    std::vector<rt::Ref<Component>> out;
    if (query.isString()) {
        auto rules = parseQuery(query.asString());
        for (auto& c : select)
            if (!matchQuery(rules, *c)) out.push_back(c);
    } else if (auto q = query.as<JQuery>()) {
        for (auto& c : select)
            if (!jqueryHas(q->select, c.get())) out.push_back(c);
    } else if (auto k = query.as<Component>()) {
        for (auto& c : select)
            if (c.get() != k.get()) out.push_back(c);
    } else {
        invalid(query);
    }
    return with(std::move(out));
}

// Replaces each onClick instead of adding to it, so a checkbox loses the default handler that
// toggles it. A component that is not interactive throws, and those before it in the selection
// already have their new handler by then.
rt::Ref<JQuery> JQuery::click(rt::Callback<void(rt::Ref<JQuery>)> f) {
    for (auto& c : select) {
        auto* i = dynamic_cast<Interactive*>(c.get());
        if (!i) rt::throwError(c->toString() + rt::String(" is not interactive"));
        // The root by plain pointer: the handler lives in the tree the root owns.
        Component* r = root.get();
        // The widget owns this handler, so it is captured by plain pointer; a counted reference
        // would make the widget keep itself alive. The callback gets a new JQuery holding just the
        // clicked widget.
        i->onClick = [f, r, i] { f(rt::create<JQuery>(rt::Ref<Component>(r), rt::Value(rt::Ref<rt::Object>(i)))); };
    }
    return rt::Ref<JQuery>(this);
}

rt::Ref<JQuery> JQuery::show() {
    // Asks for a writable style, so the change goes into the component itself and not into the
    // style sheet.
    for (auto& c : select) c->getStyle(true)->display = true;
    return rt::Ref<JQuery>(this);
}

rt::Ref<JQuery> JQuery::hide() {
    for (auto& c : select) c->getStyle(true)->display = false;
    return rt::Ref<JQuery>(this);
}

rt::Ref<JQuery> JQuery::toggle() {
    for (auto& c : select) {
        auto s = c->getStyle(true);
        s->display = !s->display.value_or(false);
    }
    return rt::Ref<JQuery>(this);
}

rt::Ref<JQuery> JQuery::toggleClass(const rt::String& cl, std::optional<bool> flag) {
    // With no flag each component flips on its own: if one of two has the class, they swap. With a
    // flag all end up in the same state.
    for (auto& c : select) flag ? c->toggleClass(cl, *flag) : c->toggleClass(cl);
    return rt::Ref<JQuery>(this);
}

rt::Ref<JQuery> JQuery::_set_style(const rt::String& declarations) {
    auto s = rt::create<css::Style>();
    // The text is parsed once, before the loop, so a parser error that throws leaves the selected
    // components unchanged.
    css::Parser().parse(declarations, s);
    for (auto& c : select) c->addStyle(s);
    return rt::Ref<JQuery>(this);
}

// Both the C++ type and the element name must fit, so a derived widget built under another name
// gives null, as an empty selection does. The result's type follows the widget: a bool for a
// checkbox, an int for a colour, text for an input.
rt::Value JQuery::_get_val() {
    if (select.empty()) return {};
    Component* c = select[0].get();
    if (auto* k = dynamic_cast<Checkbox*>(c); k && c->name == "checkbox") return rt::Value(k->checked);
    if (auto* k = dynamic_cast<Color*>(c); k && c->name == "color") return rt::Value(k->value);
    if (auto* k = dynamic_cast<Input*>(c); k && c->name == "input") return rt::Value(k->value);
    if (auto* k = dynamic_cast<ItemList*>(c); k && c->name == "itemlist") return rt::Value(k->selected);
    if (auto* k = dynamic_cast<Select*>(c); k && c->name == "select") return rt::Value(k->value);
    if (auto* k = dynamic_cast<Slider*>(c); k && c->name == "slider") return rt::Value(k->value);
    return {};
}

rt::Ref<JQuery> JQuery::_set_val(const rt::Value& v) {
    for (auto& sel : select) {
        Component* c = sel.get();
        // Null and false clear a checkbox; any other value checks it, 0 and empty text included.
        // The other widgets convert the value to their own type, and components of other kinds are
        // skipped.
        if (auto* k = dynamic_cast<Checkbox*>(c); k && c->name == "checkbox")
            k->set_checked(!v.isNull() && !(v.isBool() && !v.asBool()));
        else if (auto* k = dynamic_cast<Color*>(c); k && c->name == "color")
            k->set_value(v.toInt());
        else if (auto* k = dynamic_cast<Input*>(c); k && c->name == "input")
            k->set_value(v.toString());
        else if (auto* k = dynamic_cast<ItemList*>(c); k && c->name == "itemlist")
            k->set_selected(v.toInt());
        else if (auto* k = dynamic_cast<Select*>(c); k && c->name == "select")
            k->setValue(v.isNull() ? rt::String() : v.toString());
        else if (auto* k = dynamic_cast<Slider*>(c); k && c->name == "slider")
            k->set_value(v.toFloat());
    }
    return rt::Ref<JQuery>(this);
}

// Gives empty text for an empty selection and for a first component that is neither a button nor a
// label.
rt::String JQuery::_get_text() {
    if (select.empty()) return rt::String("");
    Component* c = select[0].get();
    if (auto* k = dynamic_cast<Button*>(c); k && c->name == "button") return k->text;
    if (auto* k = dynamic_cast<Label*>(c); k && c->name == "label") return k->text;
    return rt::String("");
}

rt::Ref<JQuery> JQuery::_set_text(const rt::String& t) {
    for (auto& sel : select) {
        Component* c = sel.get();
        if (auto* k = dynamic_cast<Button*>(c); k && c->name == "button")
            k->set_text(t);
        else if (auto* k = dynamic_cast<Label*>(c); k && c->name == "label")
            k->set_text(t);
    }
    return rt::Ref<JQuery>(this);
}

// The list is built up front, one single-component JQuery per entry, so a loop over it is not
// disturbed when the selection changes.
std::vector<rt::Ref<JQuery>> JQuery::iterator() {
    std::vector<rt::Ref<JQuery>> out;
    for (auto& c : select) out.push_back(with({c}));
    return out;
}

}  // namespace h2d::comp

// Lists what can be reached by name through reflection; find, filter, click and the class toggling
// are not registered, so they are reached from C++ calls.
QV_REFLECT(h2d::comp::JQuery, "h2d.comp.JQuery") {
    b.constructor<rt::Ref<h2d::comp::Component>, rt::Value>();
    b.method("_get_val", &h2d::comp::JQuery::_get_val);
    b.method("_set_val", &h2d::comp::JQuery::_set_val);
    b.method("_get_text", &h2d::comp::JQuery::_get_text);
    b.method("_set_text", &h2d::comp::JQuery::_set_text);
    b.method("_set_style", &h2d::comp::JQuery::_set_style);
    b.method("show", &h2d::comp::JQuery::show);
    b.method("hide", &h2d::comp::JQuery::hide);
    b.method("toggle", &h2d::comp::JQuery::toggle);
}
