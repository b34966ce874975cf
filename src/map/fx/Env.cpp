#include "map/fx/Env.h"

#include "rt/Reflect.h"

namespace map::fx {

QV_REFLECT(map::fx::Env, "map.fx.Env") {}

void Env::goto_(const rt::String& p, double d) {
    profile = p;
    duration = d;
    transitions++;
}

}  // namespace map::fx
