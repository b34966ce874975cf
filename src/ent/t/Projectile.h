// The tactics shot (`ent.t.Projectile`): an arrow, a catapult stone, a fireball or Deza's blade that
// flies from its shooter to its target on the game's queue, hurts it once on arrival (or the Dalkin
// who steps in front of it while his shield is up), shakes the unit hit, settles it back and hands
// the action's completion to the HUD's fame display. A fire caster's shot then sets the 3 × 3
// cells around its point on fire (`napalm`). The shot's kind follows its shooter; a shooter
// without one is an error.
#pragma once

#include "ent/Entity.h"
#include "logic/TacticsPowerRules.h"
#include "rt/Function.h"

namespace ent::t {

class Fighter;

class Projectile : public Entity {
    QV_CLASS(Projectile, Entity)
public:
    double speed = 0.2;
    bool hasZ = true;

    // Flies at the target from (x, y + height offset); the completion runs once at the very end.
    void construct(const rt::Ref<Entity>& target, const rt::Ref<Fighter>& shooter, rt::Callback<void()> completion,
                   double x, double y, double heightOffset = 0);
    // Lights the fires around (x, y); `pointTarget` when the shot aimed at an empty cell.
    void napalm(const rt::Ref<Fighter>& shooter, rt::Callback<void()> completion, bool pointTarget, double x, double y);

    // The projectile kind of a shot.
    static ProjectileKind::Tag kindOf(logic::tactics::Shot s);
};

}  // namespace ent::t
