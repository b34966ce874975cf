// Reads arbitrary bytes as style text: every input must end in rules, a style or selectors, or in
// an rt::Error, never a crash or a hang. The first byte picks the reader: a whole sheet (whose rules
// then style a small tree of components), a declaration list, or a selector list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "h2d/css/Engine.h"
#include "h2d/css/Parser.h"
#include "rt/Class.h"
#include "rt/Error.h"

namespace css_fuzz {

struct Node {
    rt::String name, id;
    std::vector<rt::String> classes;
    Node* parentComponent = nullptr;
    rt::Ref<h2d::css::Style> customStyle, style;
};

}  // namespace css_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        switch (data[0] % 3) {
            case 0: {
                h2d::css::Engine e;
                e.addRules(rt::String(text));
                css_fuzz::Node box, label;
                box.name = rt::String("box");
                box.id = rt::String("main");
                box.classes = {rt::String("panel")};
                label.name = rt::String("label");
                label.classes = {rt::String(":hover"), rt::String("big")};
                label.parentComponent = &box;
                e.applyClasses(box);
                e.applyClasses(label);
                break;
            }
            case 1: h2d::css::Parser().parse(rt::String(text), rt::create<h2d::css::Style>()); break;
            default:
                for (auto& c : h2d::css::Parser().parseClasses(rt::String(text))) (void)c->node.isNull();
                break;
        }
    } catch (const rt::Error&) {
    }
    return 0;
}
