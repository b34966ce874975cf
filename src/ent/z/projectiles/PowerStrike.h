// The strike of the allies' power projectiles: the level objects through their power hook, then the
// fighters other than the hero and the characters, each at most once.
#pragma once

#include <cstdint>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/String.h"

namespace ent {
class Entity;
}

namespace ent::z::projectiles {

struct PowerStrike {
    rt::String name;  // the ally
    int32_t level = 0;
    double pushback = 0.3;
    bool freezes = false;  // the ice bolt: skips frozen fighters, freezes what it wounds
};

// Runs both passes for projectile p; true when a fighter's `powerBlock` stopped it.
bool powerStrike(Entity& p, const PowerStrike& s, std::vector<rt::Ref<Entity>>& hitted);

}  // namespace ent::z::projectiles
