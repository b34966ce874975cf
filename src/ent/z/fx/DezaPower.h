// Deza's power in the top-down mode (`ent.z.fx.DezaPower`): at levels 0 and 1 the sword ally
// appears just behind the caller, dashes forwards along its facing and releases a sword slash
// (`ent.z.projectiles.DezaSlash`) 0.1 s into the dash; level 2 hands over to the summoning.
// Nothing holds the object but its callbacks on the game's queue.
#pragma once

#include <optional>

#include "ent/EntityKind.h"
#include "ent/z/fx/AllyFx.h"

namespace ent::z::fx {

class DezaPower : public rt::Object {
    QV_CLASS(DezaPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> deza;
    bool isTactics = false;
    rt::Callback<void()> onEnd;
    rt::Ref<AllyFx> fx;  // arrival and departure

    // The distance behind the caller by era (the brawler's −1 whatever the era).
    static double placement(RestrictTime era, bool brawler);

    void construct(const rt::Ref<Entity>& owner, int32_t level, std::optional<bool> isTactics,
                   rt::Callback<void()> onEnd, double x, double y, double rotation);
    void powerPlay2D();
    void powerPlay3D();
};

}  // namespace ent::z::fx
