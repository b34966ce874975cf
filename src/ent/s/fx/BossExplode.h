// The death of a shooter boss (`ent.s.fx.BossExplode`): an explosion model and a sphere played
// once at the boss, then, 2.8 s later, 150 fragments that fly out in three bundles, bounce on the
// ground, darken and fade. Held only by its callbacks on the game's queue.
#pragma once

#include "ent/s/Mob.h"
#include "rt/ClassDecl.h"
#include "rt/Object.h"

class Game;
class Sprite3d;
namespace h3d::parts {
class Particles;
}
namespace map {
class Level;
}

namespace ent::s {
class Mob;
}

namespace ent::s::fx {

class BossExplode : public rt::Object {
    QV_CLASS(BossExplode, rt::Object)
public:
    static constexpr int FRAGMENTS = 150;

    Game* game = nullptr;
    rt::Ref<Sprite3d> light, sphere;
    rt::Ref<Mob> owner;
    rt::Ref<h3d::parts::Particles> parts;
    rt::Ref<map::Level> level;  // the level it started in; the fragments come only there

    BossExplode();
    ~BossExplode() override;
    void construct(Mob* owner);
    // Adds what the explosion draws to a level's preload: its two models and a system of one
    // fragment (loaded now, drawn once out of sight by the level).
    static void preload(Mob::Preloaded& out);
    void addParts();
    // One step of the fragments; true once none is left.
    bool step(double dt);
};

}  // namespace ent::s::fx
