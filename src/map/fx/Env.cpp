#include "map/fx/Env.h"

#include "rt/Reflect.h"

namespace map::fx {

QV_REFLECT(map::fx::Env, "map.fx.Env") {}

void Env::goto_(const rt::String& p, double d, rt::Callback<void()> end) {
    profile = p;
    duration = d;
    transitions++;
    onEnd = std::move(end);
    remaining = d;
}

void Env::update(double dt) {
    if (!onEnd) return;
    remaining -= dt / 60;
    if (remaining > 0) return;
    rt::Callback<void()> f = std::move(onEnd);
    onEnd = nullptr;
    f();
}

}  // namespace map::fx
