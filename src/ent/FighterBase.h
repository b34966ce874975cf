// Stand-in for the fighter base until the entity model lands: an entity with life, hurt by
// damage sources (the stand-in only keeps the last one).
#pragma once

#include "ent/Damage.h"
#include "ent/Entity.h"
#include "rt/Array.h"
#include "rt/Function.h"

namespace ent {

class FighterBase : public Entity {
    QV_CLASS(FighterBase, Entity)
public:
    int32_t life = 0;
    bool hittable = true;          // what canBeHit answers
    int32_t hurts = 0;             // hurt calls
    rt::Ref<Damage> lastDamage;    // of the last hurt call

    virtual bool canBeHit() { return hittable; }
    virtual void hurt(rt::Ref<Damage> d, rt::Ref<rt::Anon> weapon, rt::Callback<void()> onEnd) {
        (void)weapon, (void)onEnd;
        hurts++;
        lastDamage = std::move(d);
    }
};

}  // namespace ent
