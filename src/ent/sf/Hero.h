// The player's fighter in the versus match (`ent.sf.Hero`): the stick and buttons turned into input
// codes in a short buffer, motions recognised as special moves, the throw decision, walking, and
// the move state machine: ordinary moves (HeroMoves.cpp), special moves (HeroSpecials.cpp),
// blocking, being hit and throws (HeroHit.cpp).
#pragma once

#include "ent/HeroApi.h"
#include "ent/sf/Fighter.h"
#include "ent/sf/Rules.h"

class Keys;

namespace ent::sf {

class Hero : public Fighter, public HeroApi {
    QV_CLASS(Hero, Fighter)
public:
    Hero();
    ~Hero() override;
    rt::Ref<Keys> K;
    bool dashFront = false, dashBack = false;
    rules::InputBuffer input;  // `keys`, `ktime` and `key`
    bool canCatch = true;

    void construct(double x, double y, double z);

    void update(double dt) override;
    void die() override;
    bool canBeHit() override;
    void unlockSpecial(const rt::String&, int32_t) override {}
    bool doDamage(int32_t d, std::optional<bool> fireball = std::nullopt) override;
    void initRound(double x, double y, double z) override;
    State set_state(State s) override;
    void updateState(double dt) override;

    void checkKeys();
    bool specialAttack(int32_t kind) const { return rules::specialAttack(input.keys, kind); }
    bool catching();
    bool canMove();
    void updatePos(double dt);

    // ---- the hero interface
    bool underWater() const override { return false; }
    void setStand() override {}
    void setLock(bool lock) override;
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override;
    bool isLocked() const override;
    bool isJumping() const override { return false; }
    bool isDead() const override { return state == State::Dead; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return get_isGround(); }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override { return false; }
    void addGravity(double) override {}

private:
    void enterJump(State s);
    void enterAttack(State s);
    void enterSpecial();
    void enterShoryuken();
    void enterHeliKick();
    void enterParry();
    void enterHurt();
    void enterFall();
    void enterAirFall();
    void enterCatch();
    void enterCatched();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::sf
