// An entity bursting into pieces (`ent.fx.Explode`) when it dies, breaks or hits something.
// Construct with (entity, width?, height?, onEnd?, ratio): in the 2D periods the frame the entity's
// sprite shows is cut into ⌈width × height × ratio⌉ one-pixel pieces (the centred region of that
// size, the whole frame by default) thrown with the physics of the game mode; in the futur period
// seven drops fly out of it in 3D. Nothing holds the object: one callback on `Game.event` moves
// the pieces and, once the last has faded, removes the batch and calls onEnd (2D only).
#pragma once

#include <optional>
#include <vector>

#include "h2d/SpriteBatch.h"
#include "h3d/parts/Particles.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;

namespace ent {
class Entity;
}

namespace ent::fx {

class Explode : public rt::Object {
    QV_CLASS(Explode, rt::Object)
public:
    // A 2D piece: its element in the burst's batch, velocity in pixels a step, bounces made,
    // height above the floor line (brawler) and own gravity (platform).
    struct EPart {
        rt::Ref<h2d::BatchElement> pix;
        double vx = 0, vy = 0, bounce = 0, z = 0, gravity = 0;
    };
    // What the 2D callback moves; kept by the callback (and by `burst` for inspection).
    struct Burst : rt::Object {
        rt::Ref<h2d::SpriteBatch> batch;
        std::vector<EPart> parts;
        rt::Callback<void()> onEnd;
        double cell = 16;
        double time = 0;  // seconds since the burst, platform and brawler modes
        int32_t dropped = 0;
        bool finalBoss = false;  // platform level "SFinalBoss"
    };
    // Pieces starting inside walls are dropped and remade at most this many times per burst.
    static constexpr int32_t MAX_DROPS = 1000;

    Game* game = nullptr;
    rt::Ref<Burst> burst;                       // the 2D burst, null in 3D
    rt::Ref<h3d::parts::Particles> drops;       // the 3D drops, null in 2D

    void construct(Entity* e, std::optional<int32_t> width, std::optional<int32_t> height,
                   rt::Callback<void()> onEnd, double ratio);
    void explode2D(Entity* e, std::optional<int32_t> width, std::optional<int32_t> height,
                   rt::Callback<void()> onEnd, double ratio);
    void explode3D(Entity* e);

    // The sparks of a parried blow: a burst from a marker at (x, y) and height z, turned by
    // `rotation`, which leaves the world at once.
    static void sparksAt(double x, double y, double z, double rotation);
    // Whether the entity keeps its sprite during the burst (slashes, boxes and three bolts).
    static bool keepsSprite(const Entity& e);
    // Moves the pieces one step; true once none is left (the batch is then gone, onEnd called).
    static bool step2D(Game& g, Burst& b, double dt);
};

}  // namespace ent::fx
