// A pick-up lying in the level (`ent.Drop`): a heart, gold, experience or a shoot-em-up weapon
// upgrade. It hops out and falls by the game mode, drifts to a very close hero, times out after
// 1800 steps of unlocked play and gives its content when the hero's forced hit test reaches it.
#pragma once

#include "ent/Entity.h"

class Sprite3d;

namespace ent {

class Drop : public Entity {
    QV_CLASS(Drop, Entity)
public:
    DropKind dropKind;
    double zAcc = 0;   // vertical speed, tiles a step, positive downwards
    double time = 0;   // steps left
    double rot = 0;    // direction of the top-down hop
    double power = 0;  // speed of the top-down hop
    rt::Ref<Sprite3d> fx;
    double spawnTime = 0;  // wall-clock seconds at creation
    double cpt = 0;        // phase of the hover

    Drop();
    ~Drop() override;
    void construct(const DropKind& kind, double x, double y);
    void update(double dt) override;
    void updateZ(double dt);
    bool bigThingDropFlying();
    void loot();
    void remove() override;

private:
    bool heroLocked() const;
    void hover(double dt);
};

}  // namespace ent
