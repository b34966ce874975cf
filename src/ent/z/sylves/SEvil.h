// The forest's evil spirit and its mushroom barriers. The spirit floats in place and watches the
// three-tile column and row bands around itself: it warns when the hero is about to step into
// them and kills him when he stands there with nothing between them; only a charmed dragon's fire
// ends it. The blue and red mushrooms stand one colour at a time; Vadid's bounce on any of them
// swaps the colours in the whole level, and a mushroom rising under the hero carries him to its
// anchor.
#pragma once

#include <cstdint>

#include "ent/z/Mob.h"
#include "ent/z/Projectile.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SMob.h"

namespace ent::z::sylves {

class SEvil : public SMob {
    QV_CLASS(SEvil, SMob)
public:
    bool checkKill = false;
    double time = 0;
    Corruption corrupt;
    bool isAwake = false;

    void construct(const rt::String& kind, double x, double y);
    void init() override;
    void update(double dt) override;
    bool collideWith(Entity* other) override;
    void die() override;
    bool powerBlock(const rt::String&) override { return true; }
    bool canBeHit() override { return true; }
    void hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value& = rt::Value()) override {}
    void setRandomDir() override {}
    bool heroCollide() override { return false; }

    void killHero();
    // The side from which the point is in sight (1 up, 9 down, 4 left, 6 right), 0 when not.
    int32_t checkDie(double x, double y);
    void addCorrupt();
    bool myIntoScreen(double px, double py) { return Corruption::intoScreen(game, px, py); }
    size_t particleCount() const { return corrupt.P.size(); }

protected:
    void releaseCallbacks() override;
};

class SEvilBullet : public Projectile {
    QV_CLASS(SEvilBullet, Projectile)
public:
    double vx = 0, vy = 0;
    void construct(const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;
};

class SMush : public Mob {
    QV_CLASS(SMush, Mob)
public:
    struct Dest {
        int32_t x = 0, y = 0;
    };
    Dest dest;
    bool isToogling = false;

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);
    void hitBlock() override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void setRandomDir() override {}
    bool heroCollide() override { return false; }
    void toggle();
    void heroMoveToDest();
};

}  // namespace ent::z::sylves
