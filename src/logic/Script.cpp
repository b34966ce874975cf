#include "logic/Script.h"

#include "rt/Reflect.h"

namespace logic {

QV_REFLECT(logic::Script, "logic.Script") {
    b.field("name", &Script::name);
    b.field("path", &Script::path);
}

void Script::construct(const rt::String& level, const rt::String& p) {
    name = level;
    path = p;
}

void Script::load(const rt::String& t) { text = t; }

}  // namespace logic
