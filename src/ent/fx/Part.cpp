/*
 * Stores a particle's starting values, moving the element's reference into `p` instead of copying
 * it again.
 */
#include "ent/fx/Part.h"

#include "h2d/SpriteBatch.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::Part, "ent.fx.Part") {}

void Part::construct(rt::Ref<h2d::BatchElement> el, double speed, double angle, double life) {
    p = std::move(el);
    sp = speed;
    a = angle;
    lt = life;
}

}  // namespace ent::fx
