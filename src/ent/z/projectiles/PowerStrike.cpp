/*
 * Tests a projectile against copies of the game's entity list and then its fighter list, giving
 * power actions to the first and damage to the second. The caller keeps `hitted` between steps, so
 * a target recorded there is passed over later. A fighter whose life is unchanged after its turn
 * counts as having resisted, and only then is it asked whether it stops the projectile.
 */
#include "ent/z/projectiles/PowerStrike.h"

#include <algorithm>

#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/z/Hero.h"
#include "ent/z/Projectile.h"
#include "game/Game.h"
#include "rt/ClassCast.h"

namespace ent::z::projectiles {

namespace {
bool in(const std::vector<rt::Ref<Entity>>& list, Entity* e) {
    return std::any_of(list.begin(), list.end(), [e](const rt::Ref<Entity>& r) { return r.get() == e; });
}

// The boxes alone: every `hit` narrows this test, so an entity outside it is passed over before
// the dearer checks (a strike asks them of every entity in every step).
bool near(Entity& e, Entity& p) { return e.sprite && e.hitBounds && e.Entity::hit(&p); }
}  // namespace

bool powerStrike(Entity& p, const PowerStrike& s, std::vector<rt::Ref<Entity>>& hitted) {
    Game* g = p.game;
    if (!g) return false;
    // The copy keeps the loop valid if a power action adds or removes entities.
    std::vector<rt::Ref<Entity>> ents = g->entities;
    for (auto& e : ents) {
        if (!near(*e, p)) continue;
        auto* a = rt::classCast<Actionable>(e.get());
        if (!a || in(hitted, a) || e->isRemoved() || !a->hit(&p)) continue;
        // An object that refuses the action is not recorded, so it is asked again in the next
        // step.
        if (a->powerAction(s.name, s.level, [] {})) hitted.push_back(e);
    }
    bool stopped = false;
    std::vector<rt::Ref<FighterBase>> fighters = g->fighters;
    for (auto& f : fighters) {
        if (!near(*f, p)) continue;
        Entity* fe = f.get();
        if (rt::classCast<Hero>(fe) || rt::classCast<Npc>(fe) || in(hitted, fe)) continue;
        // Skipped without being recorded: a fighter that thaws while still touched can be struck
        // then.
        if (s.freezes && f->get_freezeFactor() != 1) continue;
        if (f->isRemoved() || !f->hit(&p)) continue;
        int32_t life = f->life;
        if (f->canPowerHit(s.name)) {
            auto dmg = rt::create<PowerDamage>(s.name, s.level, p.sprite->x, p.sprite->y);
            f->hurt(dmg.get(), Entity::defaultWeapon(s.pushback));
        }
        hitted.push_back(rt::Ref<Entity>(f.get()));
        // A fighter that `canPowerHit` turned down also lands here, since its life was never
        // touched.
        if (f->life == life) {
            if (auto* pr = rt::classCast<Projectile>(&p)) pr->hitFx();
            // The loop goes on after a block, so other fighters touched in this step are still
            // struck.
            if (f->powerBlock(s.name)) stopped = true;
        } else if (s.freezes) {
            f->freeze(f->isBoss() ? 0.5 : 0.1, 5);
        }
    }
    return stopped;
}

}  // namespace ent::z::projectiles
