// The hero interface (`ent.HeroApi`): what the game, the camera, the HUD and the world's objects ask
// of the current hero whatever the game style. Every style's hero implements it; the game keeps the
// hero twice, as `Game.hero` (a fighter) and `Game.heroApi` (this interface).
#pragma once

#include <cstdint>
#include <optional>

#include "rt/Array.h"
#include "rt/ClassDecl.h"

namespace ent {

class Entity;

class HeroApi {
public:
    virtual ~HeroApi() = default;
    // Members in the order of the interface's record.
    virtual bool underWater() const = 0;
    virtual void setStand() = 0;
    virtual void setLock(bool locked) = 0;
    bool onLift = false;  // carried by a moving platform
    virtual int32_t get_life() const = 0;
    virtual void set_life(int32_t v) = 0;
    virtual bool isStand() const = 0;
    virtual bool isLocked() const = 0;
    virtual bool isJumping() const = 0;
    virtual bool isDead() const = 0;
    virtual bool isClimbing() const = 0;
    virtual bool get_onGround() const = 0;
    bool flying = false;
    bool doCollide = true;  // movement honours collisions; scripts see it as `collide`
    // Whether a monster's attack reaches the hero; when it does, the hero is hurt with the weapon.
    virtual bool checkHit(Entity* attacker, const rt::Ref<rt::Anon>& weapon, std::optional<double> x,
                          std::optional<double> y) = 0;
    virtual bool canCharge() const = 0;
    virtual void addGravity(double amount) = 0;
};

// Stand-in answers shared by the heroes of the game styles that have not landed: life is the
// fighter's, the lock and the movement states are flags.
template <class Base>
class HeroOf : public Base, public HeroApi {
public:
    bool locked = false;
    bool climbing = false, inWater = false, onGround = true, dead = false, standing = true;
    int32_t lockCalls = 0, stands = 0;
    bool underWater() const override { return inWater; }
    void setStand() override {
        standing = true;
        stands++;
    }
    void setLock(bool b) override {
        locked = b;
        lockCalls++;
    }
    int32_t get_life() const override { return Base::life; }
    void set_life(int32_t v) override { Base::life = v; }
    bool isStand() const override { return standing; }
    bool isLocked() const override { return locked; }
    bool isJumping() const override { return false; }
    bool isDead() const override { return dead; }
    bool isClimbing() const override { return climbing; }
    bool get_onGround() const override { return onGround; }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override { return !locked; }
    void addGravity(double) override {}
};

}  // namespace ent
