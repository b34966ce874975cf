// The forest dragon: it sleeps and guards the tiles below it, breathing homing fire at a hero who
// stands in its column with a free line between them. Deza's power pushes it: it runs away from
// the hero until a wall stops it, snaps to quarter tiles and keeps that place for the visit
// (`Game.sylvesState.dr`). Charmed by the fairy it breathes a fan of fire that burns the forest's
// blockers, runners, spirits and bushes. In the 2D eras it sheds corruption on the ground below.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "ent/z/Mob.h"
#include "ent/z/Projectile.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "rt/Number.h"

namespace ent::z::sylves {

struct Particule : rt::Object {
    QV_CLASS(Particule, rt::Object)
public:
    rt::Ref<h2d::BatchElement> p;
    double f = 0;
    double sp = 0.25;
    void construct(const rt::Ref<h2d::BatchElement>& e) { p = e; }
};

// The corruption particles a dragon or a spirit sheds: frames cut from one picture, advanced at a
// quarter frame per step; each goes when its frames have played.
struct Corruption {
    std::vector<rt::Ref<h2d::Tile>> myTiles;
    rt::Ref<h2d::Tile> T;
    rt::Ref<h2d::SpriteBatch> S;
    std::vector<rt::Ref<Particule>> P;

    // Loads the picture and makes the batch on the first call; false when the picture is missing.
    bool prepare(Game* g, const char* path);
    void spawn(double px, double py);
    void advance(double dt);
    void clear();
    // Whether the pixel point lies on the visible screen, its edges included.
    static bool intoScreen(Game* g, double px, double py);
};

class SDragon : public Mob {
    QV_CLASS(SDragon, Mob)
public:
    int32_t uid = 0;
    bool moving = false;
    double moveSpeed = 0;
    int32_t moveDir = 9;
    bool killed = false;
    bool killHero = false;
    bool checkKill = false;
    Corruption corrupt;

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void update(double dt) override;
    bool collideWith(Entity* other) override;
    bool powerBlock(const rt::String& power) override { return power == rt::String("Deza"); }
    bool canBeHit() override { return true; }
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    bool heroCollide() override;
    void updateState(double dt) override;
    void fire(bool onHero = true);
    void addCorrupt();
    bool myIntoScreen(double px, double py);
    size_t particleCount() const { return corrupt.P.size(); }

    // The packed position: x in quarter tiles in the low 16 bits, y in quarter tiles above them.
    static int32_t pack(double x, double y) { return near4(x) + 65536 * near4(y); }
    static int32_t near4(double v) { return rt::clampToInt(std::floor(4 * v + 0.5)); }

protected:
    void releaseCallbacks() override;

private:
    void startRun();
    void runStep(double dt);
    void guard();
};

class SDragonFire : public Projectile {
    QV_CLASS(SDragonFire, Projectile)
public:
    double vx = 0, vy = 0;
    bool hitted = false;
    bool onHero = false;
    bool dying = false;

    void construct(const rt::Ref<Entity>& owner, bool onHero, double x, double y);
    void update(double dt) override;
    void doHit();
};

}  // namespace ent::z::sylves
