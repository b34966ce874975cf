// The rules of a style sheet and their cascade: which rules match a component, and the style they
// give it merged by priority (important first, then ids, classes, element names; then order).
#pragma once

#include <algorithm>
#include <vector>

#include "h2d/css/CssClass.h"
#include "h2d/css/Style.h"

namespace h2d::css {

struct Rule {
    int id = 0;  // rules added before this one
    rt::Ref<CssClass> c;
    int priority = 0;
    rt::Ref<Style> s;
};

class Engine : public rt::Object {
public:
    std::vector<Rule> rules;

    // Appends the rules of a style sheet in its order; a sheet that does not parse throws the
    // parser's message and adds nothing.
    void addRules(const rt::String& text);

    // A component here is any class with the members the toolkit's components have: `name`, `id`,
    // `classes` (pseudo-classes with their ":"), `parentComponent` (pointer or null),
    // `customStyle` and `style` (style references).

    // Builds the component's style: the matching rules by priority, then its own style.
    template <class C>
    void applyClasses(C& c) const;
    // Whether a selector chain matches the component (ancestors at any depth).
    template <class C>
    static bool ruleMatch(const CssClass& sel, const C& d);
    // One compound against the component itself.
    template <class C>
    static bool matchCompound(const CssClass& sel, const C& d);
    static int sortByPriority(const Rule& r1, const Rule& r2) {
        return r1.priority != r2.priority ? r1.priority - r2.priority : r1.id - r2.id;
    }
};

template <class C>
bool Engine::matchCompound(const CssClass& sel, const C& d) {
    if (!sel.pseudoClass.isNull()) {
        auto pc = sel.pseudoClass.view();
        auto isPseudo = [&](const rt::String& k) {
            auto v = k.view();
            return v.size() == pc.size() + 1 && v[0] == u':' && v.substr(1) == pc;
        };
        if (std::none_of(d.classes.begin(), d.classes.end(), isPseudo)) return false;
    }
    if (!sel.className.isNull() && std::find(d.classes.begin(), d.classes.end(), sel.className) == d.classes.end())
        return false;
    if (!sel.node.isNull() && !(sel.node == d.name)) return false;
    if (!sel.id.isNull() && !(sel.id == d.id)) return false;
    return true;
}

// Each ancestor compound is matched by the nearest ancestor that fits it: when any ancestor does,
// the nearest one leaves every later compound at least as many ancestors to choose from, so one
// walk up the tree decides (trying every ancestor would be exponential in the selector's length).
template <class C>
bool Engine::ruleMatch(const CssClass& sel, const C& d) {
    if (!matchCompound(sel, d)) return false;
    auto* p = d.parentComponent;
    for (const CssClass* k = sel.parent.get(); k; k = k->parent.get()) {
        while (p && !matchCompound(*k, *p)) p = p->parentComponent;
        if (!p) return false;
        p = p->parentComponent;
    }
    return true;
}

template <class C>
void Engine::applyClasses(C& c) const {
    auto style = rt::create<Style>();
    std::vector<const Rule*> matched;
    for (auto& r : rules)
        if (ruleMatch(*r.c, c)) matched.push_back(&r);
    // Ids are unique, so the order is total and a plain sort is stable enough.
    std::sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) { return sortByPriority(*a, *b) < 0; });
    for (auto* r : matched) style->apply(*r->s);
    if (c.customStyle) style->apply(*c.customStyle);
    c.style = style;
}

}  // namespace h2d::css
