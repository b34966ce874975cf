// Stand-in for the hero interface until the entity model lands: what the game object asks of the
// current hero, whatever the game style.
#pragma once

#include <cstdint>

namespace ent {

class HeroApi {
public:
    virtual ~HeroApi() = default;
    virtual int32_t get_life() const = 0;
    virtual void set_life(int32_t v) = 0;
    virtual bool isLocked() const = 0;
    virtual void setLock(bool b) = 0;
    virtual bool isClimbing() const = 0;
    virtual bool underWater() const = 0;
    virtual bool get_onGround() const = 0;
    virtual bool isDead() const = 0;
    // Stops walking (the stand-in counts the calls).
    virtual void setStand() { stands++; }
    int32_t stands = 0;
    bool onLift = false;
    bool flying = false;
};

// The stand-in heroes share this: life is the fighter's, the lock and the movement states flags.
template <class Base>
class HeroOf : public Base, public HeroApi {
public:
    bool locked = false;
    int32_t get_life() const override { return Base::life; }
    void set_life(int32_t v) override { Base::life = v; }
    bool isLocked() const override { return locked; }
    void setLock(bool b) override { locked = b; }
    bool climbing = false, inWater = false, onGround = true, dead = false;
    bool isClimbing() const override { return climbing; }
    bool underWater() const override { return inWater; }
    bool get_onGround() const override { return onGround; }
    bool isDead() const override { return dead; }
};

}  // namespace ent
