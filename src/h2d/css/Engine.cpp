/*
 * Parses a whole sheet first, then appends one Rule per record, its priority computed in advance
 * from the full selector chain.
 */
#include "h2d/css/Engine.h"

#include "h2d/css/Parser.h"

namespace h2d::css {

void Engine::addRules(const rt::String& text) {
    Parser p;
    auto records = p.parseRules(text);
    rules.reserve(rules.size() + records.size());
    for (auto& r : records) {
        int nodes = 0, ids = 0, classes = 0;
        for (const CssClass* k = r.c.get(); k; k = k->parent.get()) {
            if (!k->node.isNull()) nodes++;
            if (!k->id.isNull()) ids++;
            if (!k->className.isNull()) classes++;
            if (!k->pseudoClass.isNull()) classes++;
        }
        Rule rule;
        rule.id = int(rules.size());
        rule.c = r.c;
        rule.s = r.s;
        // Each count has its own byte, so one id outranks up to 255 classes: #a .b:hover counts 1,
        // 2 and 0, giving 0x010200.
        rule.priority = (r.imp ? 1 : 0) << 24 | ids << 16 | classes << 8 | nodes;
        rules.push_back(std::move(rule));
    }
}

}  // namespace h2d::css
