// Fuzz target: any text as an interface-text XML document. Every input must end in a tree of
// records, lists and texts or in an rt::Error; the texts' blank-filling functions are called.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hxd/res/DynamicText.h"
#include "rt/Class.h"
#include "rt/Error.h"

namespace {
void visitXmlText(const rt::Value& v, const rt::Ref<rt::Anon>& vars, int depth) {
    if (depth > 2000) __builtin_trap();  // nesting is capped well below this
    if (auto f = v.as<rt::Function>()) {
        (*f)(rt::Value(vars));
    } else if (auto a = v.as<rt::Array>()) {
        for (auto& x : a->items) visitXmlText(x, vars, depth + 1);
    } else if (auto o = v.as<rt::Anon>()) {
        for (auto& [name, x] : o->fields()) visitXmlText(x, vars, depth + 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (rt::Registry::registerAll(), true);
    (void)registered;
    try {
        auto tree = hxd::res::DynamicText::parse(rt::String(std::string(reinterpret_cast<const char*>(data), size)));
        auto vars = rt::create<rt::Anon>();
        vars->set(rt::String("name"), rt::Value("Ana"));
        visitXmlText(rt::Value(tree), vars, 0);
    } catch (const rt::Error&) {
    }
    return 0;
}
