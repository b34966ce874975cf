// Stand-in for the tactics projectile (`ent.t.Projectile`) until the shots' own issue lands: the
// shot hurts its target at once (when the target is a unit) and hands back through the HUD's fame
// display, as the real projectile does when it arrives. No flight, shield catch nor fire.
#pragma once

#include "rt/Function.h"
#include "rt/Object.h"

namespace ent {
class Entity;
}

namespace ent::t {

class Fighter;

class Projectile {
public:
    static void launch(const rt::Ref<Entity>& target, const rt::Ref<Fighter>& shooter, rt::Callback<void()> onDone,
                       double x, double y);
};

}  // namespace ent::t
