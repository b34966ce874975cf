// Rariza's power in the top-down mode (`ent.z.fx.RarizaPower`): at levels 0 and 1 the ice ally
// drops from the air a little ahead of the caller and, landed, fires a fan of ice bolts
// (`ent.z.projectiles.RarizaBolt`) along the caller's facing: 5 bolts 0.3 radian apart at level
// 0, 11 bolts 0.35 apart at level 1. Level 2 hands over to the summoning. Nothing holds the object
// but its callbacks on the game's queue.
#pragma once

#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "ent/z/fx/AllyFx.h"

namespace ent::z::fx {

class RarizaPower : public rt::Object {
    QV_CLASS(RarizaPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> rariza;
    bool isTactics = false;
    rt::Callback<void()> onEnd;
    rt::Ref<AllyFx> fx;
    int bolts = 0;  // bolts fired, for tests

    // The fan's angles around a0 for a level; the 2D fan's offset for a direction code.
    static std::vector<double> fanAngles(int32_t level, double a0);
    static std::pair<double, double> fanOffset(int dir);
    // The figure's hit box for a direction code: xMin, yMin, xMax, yMax.
    static std::vector<double> hitBox(int dir);

    void construct(const rt::Ref<Entity>& owner, int32_t level, std::optional<bool> isTactics,
                   rt::Callback<void()> onEnd, double x, double y, double rotation);
    void powerPlay2D();
    void powerPlay3D();

private:
    void fire(double x, double y, double a0);
};

}  // namespace ent::z::fx
