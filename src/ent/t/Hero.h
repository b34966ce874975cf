// The tactics hero (`ent.t.Hero`): the player's hero unit, an ally of kind `EHero` that answers
// the game's hero interface while the battle lasts. Its statistics are the saved level record
// itself; its death goes through its death hook to the game's death of the hero.
#pragma once

#include "ent/HeroApi.h"
#include "ent/t/Ally.h"

namespace ent::t {

class Hero : public Ally, public HeroApi {
    QV_CLASS(Hero, Ally)
public:
    bool lock = false;

    void construct(double x, double y);
    HeroLevel& stats() override;
    void die() override;
    bool canBeHit() override;
    void unlockSpecial(const rt::String&, int32_t) override;

    bool underWater() const override { return false; }
    void setStand() override {}
    void setLock(bool b) override { lock = b; }
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override { return true; }
    bool isLocked() const override { return lock; }
    bool isJumping() const override { return false; }
    // Dead once its life is gone (what the rest of the game reads it as).
    bool isDead() const override { return life <= 0; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return false; }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override { return false; }
    void addGravity(double) override {}
};

}  // namespace ent::t
