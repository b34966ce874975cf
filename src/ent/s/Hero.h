// The flying hero of the shoot-em-up (`ent.s.Hero`): a craft inside a band that follows the
// camera, steered by the stick (a speed that ramps up, a glide that decays) or by a finger
// (`teleport`), firing one, two or four shots by its weapon level, which a pick-up raises and a
// 300-frame timer lowers while rows are open; it blinks when hurt, falls and slides away as a wreck
// when it dies, and calls the allies' specials.
#pragma once

#include <optional>

#include "ent/HeroApi.h"
#include "ent/s/Fighter.h"
#include "game/Keys.h"

namespace ent::s {

enum class HeroState { Stand, Attack, Hurt, Dead };

// What the confirm press would act on.
struct ShootAction {
    rt::String text;
    rt::Callback<bool(rt::Callback<void()>, rt::Callback<void()>)> action;
};

class Hero : public Fighter, public HeroApi {
    QV_CLASS(Hero, Fighter)
public:
    HeroState state = HeroState::Stand;
    int32_t weaponLevel = 0;
    double weaponTime = 0, weaponTimeMax = 0;
    rt::Ref<Keys> K;
    double speedRef = 0.16;
    double wingsRx = 0, wingsRy = 0;
    double cymin = 5, cymax = 9, cx = 6.5;
    double vx = 0, vy = 0, dv = 0;
    bool stateSet = false;  // the first set_state always runs

    void construct(double x, double y);

    // ---- entity and fighter slots
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void remove() override;
    void die() override;
    bool canBeHit() override;
    void blink() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void unlockSpecial(const rt::String& name, int32_t level) override;

    // ---- the hero interface
    bool underWater() const override { return false; }
    void setStand() override {}
    void setLock(bool b) override { moveLock = b; }
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override { return false; }
    bool isLocked() const override { return moveLock; }
    bool isJumping() const override { return false; }
    bool isDead() const override { return state == HeroState::Dead; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return false; }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override { return false; }
    bool canCharge() const override;
    void addGravity(double) override {}

    // ---- the craft
    void set_weaponLevel(int32_t level);
    void teleport(double x, double y);
    void set_wkind(WeaponKind k);
    void set_state(HeroState s);
    void attack();
    std::optional<ShootAction> getAction();
    void updateState(double dt);
    void updatePos(double dt);
    void updateDir(double dx, double dy);
    // The band's half width: half the screen in parts 3 to 5, 6.5 elsewhere.
    double bandWidth() const;
    // The gauge's ratio: 0 until the timer first starts (0/0 otherwise).
    double gauge() const { return weaponTimeMax > 0 ? weaponTime / weaponTimeMax : 0; }
    // The shots of a weapon level: start offsets, angle and damage coefficient.
    struct Shot {
        double dx, dy, angle, coeff;
    };
    static std::vector<Shot> shotsOf(int32_t level, double h);
    // Whether the player steers by touch (the touch flag, the pad's and the settings' option).
    bool touchSteering() const;

private:
    void clamp();
};

}  // namespace ent::s
