// The allies' powers in platform mode, called by the platform hero's `unlockSpecial` (and Vadid's by
// the top-down hero while the game forces the platform style). Each is a plain object held only by
// its steps on `Game.event`: it makes the ally as a non-colliding `ent.Npc` beside or above the
// caller, plays the arrival (`AllyFx`), the ally's action and the departure, which removes the
// figure. Level 2 makes no figure: it hands over to the summoning (`ent.fx.Invocation`).
//  - `RarizaPower`: drops to the caller's floor and fires a fan of ice bolts.
//  - `DezaPower`: dashes forwards and throws a sword slash 0.1 s into the dash.
//  - `VadidPower`: falls through the level onto the ground row below the caller, breaking the
//    rocks and crates on the way, and lands with a shockwave (at level 1 two pairs of aftershocks
//    follow); every fighter is struck at most once by one use of the power.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ent/EntityKind.h"
#include "ent/p/fx/AllyFx.h"
#include "game/Sprite3d.h"
#include "h2d/Bitmap.h"
#include "h2d/SpriteBatch.h"
#include "h3d/parts/Particles.h"

namespace ent {
class FighterBase;
}

namespace ent::p::fx {

// What the three share: era, caller's facing and the figure.
struct AllyPlace {
    // Rariza's and Deza's facing: 0 (right) or pi (left). Right in "CapitalRunner" while it
    // scrolls by itself; else the held x axis (not in "BigThing"); else the caller's last facing.
    static double facing(Entity* owner);
    // The caller's last horizontal facing was left (the platform hero's `lastLR`, else its sprite).
    static bool ownerLeft(Entity* owner);
    // The held x axis of the game's keys (0 without keys).
    static double xAxis();
    static bool autoRunner();
    static bool levelIs(const char* id);
    // The figure of the ally at the caller's position, out of the collisions (the HUD knows it by
    // its script value "power").
    static rt::Ref<Npc> figure(const char* name, Entity* owner);
};

class RarizaPower : public rt::Object {
    QV_CLASS(RarizaPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> rariza;
    rt::Ref<AllyFx> fx;
    static inline int bolts = 0;  // bolts fired, for tests

    void construct(const rt::Ref<Entity>& owner, int32_t level, rt::Callback<void()> onEnd = nullptr);
    void powerPlay2D();
    void powerPlay3D();
    // The fan: 5 bolts 0.3 apart at level 0, 11 bolts 0.35 apart above.
    static std::vector<double> fanAngles(int32_t level, double rotation);
    void fire(bool is3D);
};

class DezaPower : public rt::Object {
    QV_CLASS(DezaPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> deza;
    rt::Ref<AllyFx> fx;
    static inline int slashes = 0;  // slashes thrown, for tests

    void construct(const rt::Ref<Entity>& owner, int32_t level, rt::Callback<void()> onEnd = nullptr);
    void powerPlay2D();
    void powerPlay3D();
    // The steps a dash lasts at dt 1 from speed v decaying by f, until below 0.01.
    static int dashSteps(double v, double f);
};

// One shockwave of Vadid's: its picture (ring bitmap or model) while shown, and its debris.
struct VadidWave {
    struct Debris {
        rt::Ref<h2d::BatchElement> bmp;
        double sp = 0, a = 0, dy = 0, accY = 0;
    };
    double x = 0, y = 0, power = 1;
    rt::Ref<h2d::Bitmap> ring;  // 2D
    double ringH = 0;           // the ring picture's height in pixels
    rt::Ref<Sprite3d> model;    // 3D
    double reach = 0;           // 3D: the strike's radius
    rt::Ref<h2d::SpriteBatch> batch;
    std::vector<Debris> debris;
    rt::Ref<h3d::parts::Particles> parts;
    bool ended = false;  // every step of the wave is over
    // Takes every drawn part away.
    void end();
};

class VadidPower : public rt::Object {
    QV_CLASS(VadidPower, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<Entity> owner;
    int32_t level = 0;
    rt::Ref<Npc> vadid;
    int32_t startY = 0;
    std::optional<int32_t> stopY;
    std::vector<rt::Ref<Entity>> hitted;  // shared by the fall and every wave of this use
    rt::Ref<AllyFx> fx;
    std::vector<std::shared_ptr<VadidWave>> waves;  // every wave made, in order
    bool landed = false;
    static inline int made = 0;  // powers constructed, for tests

    void construct(const rt::Ref<Entity>& owner, int32_t level, rt::Callback<void()> onEnd = nullptr);
    // Vadid's horizontal offset from the caller by era and level.
    static double offsetW(RestrictTime era);
    void getGround();
    void powerPlay();
    void vadidHit();
    // Snaps y to the ground at x: up out of solid ground or down onto it, 0.1 a move, 100 at most.
    double groundAt(double x, double y);
    std::shared_ptr<VadidWave> powerFx2D(std::optional<double> power, double x, double y);
    std::shared_ptr<VadidWave> powerFx3D(std::optional<double> power, double x, double y);
    // Whether a corner of e's hit box lies closer than r to (x, y).
    static bool cornerWithin(Entity& e, double x, double y, double r);
    static bool isRockOrBox(Entity* e);

private:
    // Not the hero, not gone, not struck yet by this use.
    bool strikable(FighterBase& f) const;
    void land();
    void strike2D(VadidWave& w);
    void strike3D(VadidWave& w);
};

}  // namespace ent::p::fx
