// The forest puzzle's creatures ("SylvesForest"): the base `SMob` that keeps a dead creature dead
// through the visit's state record (and the save's, when it has one), the hopping runner that
// patrols from trigger to trigger and the blocker. None of them loses life: a blow either does
// nothing (blocked) or raises life by one (landed), which is how attackers tell the two apart.
#pragma once

#include <cstdint>

#include "ent/z/Mob.h"
#include "map/Trigger.h"

namespace ent::z::sylves {

class SMob : public Mob {
    QV_CLASS(SMob, Mob)
public:
    int32_t posId = 0;
    bool persist = true;

    // Runs the subclass's `checkKilled`: a creature already killed this visit leaves at once.
    void construct(const rt::String& kind, double x, double y);
    void hitBlock() override;
    void die() override;
    virtual void checkKilled();
    void saveDie();

    // Integer parts of the creation position, truncated toward zero.
    static int32_t positionId(double x, double y) { return int32_t(x) + 1024 * int32_t(y); }
    // The player's hero when there is one (sounds and hit tests).
    Entity* heroEntity() const;
    static bool isPower(Entity* e, const char* name);
    // The forest creatures' models are culled by a radius of 5; a 2D sprite is left as it is.
    static void setModelRay(Entity& e, double ray = 5.0);
    // A model's texture by resource path; nothing in 2D or when the pack lacks the file.
    static void setModelTexture(Entity& e, const rt::String& path);
};

class SRunner : public SMob {
    QV_CLASS(SRunner, SMob)
public:
    double time = 0;
    rt::Ref<map::Trigger> patrol;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    bool collideWith(Entity* other) override;
    bool canBeHit() override { return true; }
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void setRandomDir() override {}
    bool heroCollide() override;
    void checkKilled() override;
    void nextPatrol();
};

class SBlocker : public SMob {
    QV_CLASS(SBlocker, SMob)
public:
    void construct(const rt::String& kind, double x, double y);
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void setRandomDir() override {}
    bool heroCollide() override { return false; }
};

}  // namespace ent::z::sylves
