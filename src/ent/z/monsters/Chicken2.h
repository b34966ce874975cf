// The island chicken (`ent.z.monsters.Chicken2`, "ZChicken2"). A calm one wanders, pecks and flees
// when bumped; an angry one is red, charges the hero over walls and water, lands only on the
// hero's ground outside the "dontLandHere" anchor, and is put back on a circle around the island
// when it strays. "beginSpawn" starts the swarm: 10 angry chickens now, 8 more 5 s later.
#pragma once

#include "ent/z/Mob.h"
#include "map/Trigger.h"

namespace ent::z::monsters {

class Chicken2 : public Mob {
    QV_CLASS(Chicken2, Mob)
public:
    bool isAngry = false;
    double chargeTime = 0;
    rt::Ref<map::Trigger> dontLandAnchor;
    int32_t centerIslandX = 0, centerIslandY = 0;

    // The fixed centre of the re-entry circle and its radius.
    static constexpr double CIRCLE_X = 49.5, CIRCLE_Y = 69.5, CIRCLE_R = 50;

    // Fails with the level's "Missing anchor centerIsland" when the level has no such anchor.
    void construct(const rt::String& kind, bool calm, double x, double y);
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void initC() override;
    void updatePos(double dt) override;
    bool heroCollide() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

    bool isOnSameGroundAsHero(double px, double py);
    bool canLand();
    void spawnChickens(int32_t n);
    void spawnFarFromIsland();
    double distSqFromIslandCenter() const;
};

}  // namespace ent::z::monsters
