// An ally's full-screen summon (`ent.fx.Invocation`): construct(kind, isTactics?, onEnd?) locks
// the entities, tints the HUD's scene, sends streaks across it and the ally's black silhouette to
// its centre, where it flashes white, pulses and leaves; the tint fades and the screen damage
// ends it. `screenDamage(game, kind)` hurts every monster of the mode on screen that accepts the
// power by the ally's level-2 power damage and shows the damage as a rising number;
// `screenDamageTactics` hurts the enemy units within 5 of the ally's unit (distance of truncated
// differences) and hands back through the fame display. Nothing holds the summon but its
// callbacks on `Game.event`.
#pragma once

#include <optional>
#include <vector>

#include "ent/fx/TacticsStandIn.h"
#include "h2d/Bitmap.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;

namespace ent::fx {

class Invocation : public rt::Object {
    QV_CLASS(Invocation, rt::Object)
public:
    // The tactics battle in progress, which a tactics summon's damage reaches.
    static inline TacticsStandIn* battle = nullptr;

    Game* game = nullptr;
    bool isTactics = false;
    rt::Callback<void()> onEnd;
    rt::String kind;
    rt::Ref<h2d::Bitmap> bg;            // the full-screen tint
    rt::Ref<h2d::Bitmap> silhouette;    // the ally's shape, while it shows
    std::vector<rt::Ref<h2d::Bitmap>> streaks;
    std::vector<double> streakSpeeds;  // pixels a step, by streak
    bool damaged = false;               // the screen damage has run (once)

    void construct(const rt::String& kind, std::optional<bool> isTactics, rt::Callback<void()> onEnd);
    void playInvoc();

    static void screenDamage(Game& g, const rt::String& kind);
    // onEnd is called once, also when the ally has no unit in the battle.
    static void screenDamageTactics(TacticsStandIn& t, const rt::String& kind, rt::Callback<void()> onEnd);
    // The tactics distance: |trunc(ax − mx)| + |trunc(ay − my)|.
    static int tacticsDistance(double ax, double ay, double mx, double my);
};

}  // namespace ent::fx
