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

}  // namespace ent
