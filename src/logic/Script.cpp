#include "logic/Script.h"

#include "map/Trigger.h"
#include "rt/Reflect.h"

namespace logic {

QV_REFLECT(logic::Script, "logic.Script") {
    b.field("name", &Script::name);
    b.field("path", &Script::path);
}

void Script::construct(const rt::String& level, const rt::String& p) {
    name = level;
    path = p;
    events = rt::create<rt::StringMap>();
}

void Script::load(const rt::String& t) { text = t; }

void Script::call(const rt::String& fn, rt::Ref<rt::Array>, rt::Callback<void()> onEnd, rt::Ref<map::Trigger> t) {
    calls.push_back({fn, std::move(onEnd), std::move(t)});
}

}  // namespace logic
