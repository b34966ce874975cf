// What the shoot-em-up's play-tests read of a flight (the craft, the level, the boss, the monster a
// pilot aims at) and the line of the flock's four kinds the looks checks measure.
#pragma once

#include <vector>

#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "map/ShootLevel3d.h"
#include "rt/Error.h"

namespace shooter_pilot {

inline ent::s::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
}

inline map::ShootLevel3d* levelOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<map::ShootLevel3d*>(g->level.get()) : nullptr;
}

inline ent::s::Mob* bossOf() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& f : g->fighters)
        if (auto* m = dynamic_cast<ent::s::Mob*>(f.get()); m && !m->isRemoved() && m->isBoss()) return m;
    return nullptr;
}

// The boss while one flies, else the monster that can be hit lowest on the screen (the nearest).
inline ent::s::Mob* targetOf() {
    ent::s::Mob* aim = bossOf();
    if (!aim && Game::inst)
        for (auto& f : Game::inst->fighters)
            if (auto* m = dynamic_cast<ent::s::Mob*>(f.get());
                m && !m->isRemoved() && m->canBeHit() && (!aim || m->sprite->y > aim->sprite->y))
                aim = m;
    return aim;
}

// One monster of each of the flock's four kinds in a row `ahead` before the craft, 3 apart, held
// standing by their scripts' lock; kept in `into`.
template <class T>
void lineUpFlock(std::vector<rt::Ref<T>>& into, double ahead) {
    auto* h = heroOf();
    auto* l = levelOf();
    if (!h || !l) rt::throwError(rt::String("No shoot-em-up"));
    const char* kinds[] = {"SVovuz", "SZozodevov", "SVedid", "SPumpkin"};
    for (int i = 0; i < 4; i++) {
        auto m = ent::s::Mob::create(rt::String(kinds[i]), l->getZ() + 6, h->sprite->x - 4.5 + 3 * i, h->sprite->y - ahead);
        m->scriptLock = true;
        m->set_state(ent::s::MobState::Stand);
        into.push_back(m);
    }
}

}  // namespace shooter_pilot
