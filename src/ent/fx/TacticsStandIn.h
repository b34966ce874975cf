// Stand-in until the tactics battle lands: what the summon's screen damage uses of the tactics
// controller (its unit lists and last target), of the tactics fighter (`tHurt`) and of the HUD's
// fame display. The lead swaps it for `logic.TacticsIA`, `ent.t.Fighter` and `ui.UI.playFame`.
#pragma once

#include <functional>
#include <vector>

#include "ent/Entity.h"

namespace ent::fx {

struct TacticsStandIn {
    std::vector<rt::Ref<Entity>> allies, monsters;
    rt::Ref<Entity> lastTarget;
    std::function<void(Entity& unit, Entity& attacker, double factor)> tHurt;
    std::function<void(rt::Callback<void()> onDone, double delay)> playFame;
};

}  // namespace ent::fx
