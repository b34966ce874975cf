// The end of an ally's summon (`ent.fx.Invocation`), its screen damage: `screenDamage(game,
// kind)` hurts every monster of the mode on screen that accepts the power by the ally's level-2
// power damage and shows the damage as a rising number; `screenDamageTactics` hurts the enemy
// units within 5 of the ally's unit (distance of truncated differences) and hands back through
// the fame display. The summon's timelines themselves are not built yet.
#pragma once

#include "ent/fx/TacticsStandIn.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;

namespace ent::fx {

class Invocation : public rt::Object {
    QV_CLASS(Invocation, rt::Object)
public:
    static void screenDamage(Game& g, const rt::String& kind);
    // onEnd is called once, also when the ally has no unit in the battle.
    static void screenDamageTactics(TacticsStandIn& t, const rt::String& kind, rt::Callback<void()> onEnd);
    // The tactics distance: |trunc(ax − mx)| + |trunc(ay − my)|.
    static int tacticsDistance(double ax, double ay, double mx, double my);
};

}  // namespace ent::fx
