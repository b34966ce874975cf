// The laboratory hero (`ent.l.Hero`): the player's hero as a laboratory ally, with its figures from
// the player's level record, the hero interface's answers while it is the game's hero, and a death
// that closes the battle's menus and hands over to the game's death sequence.
#pragma once

#include "ent/HeroApi.h"
#include "ent/l/Ally.h"

namespace ent::l {

class Hero : public Ally, public HeroApi {
    QV_CLASS(Hero, Ally)
public:
    bool lock = false;

    void construct(double x, double y);
    void die() override;
    void unlockSpecial(const rt::String&, int32_t) override;

    bool underWater() const override { return false; }
    void setStand() override {}
    void setLock(bool b) override { lock = b; }
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override { return true; }
    bool isLocked() const override { return lock; }
    bool isJumping() const override { return false; }
    // Whether the hero is dead: its life is gone.
    bool isDead() const override { return life <= 0; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return false; }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override { return false; }
    void addGravity(double) override {}
};

}  // namespace ent::l
