// The platform hero (`ent.p.Hero`): runs, jumps with a jump that grows while the button is held,
// drops through one-way platforms, climbs ladders and grids, swims, rides lifts, flies in two
// levels and fights with its sword wave. Its state machine is `set_state`/`updateState`
// (HeroStates.cpp), its moves and gravity HeroMove.cpp, its terrain probes and water effects
// HeroWater.cpp, its attacks, damage, death and power HeroCombat.cpp.
#pragma once

#include <optional>

#include "ent/HeroApi.h"
#include "ent/p/Fighter.h"
#include "rt/Array.h"

#include "game/Keys.h"
#include "h2d/Anim.h"
#include "h2d/col/Point.h"
#include "h2d/filter/Bloom.h"
#include "h3d/scene/Light.h"

namespace ent::p {

// The hero's state; `Hurt` carries the attacker and its weapon record and compares with them.
struct HeroState {
    enum Kind { Stand, Attack, AttackLadder, Fall, Jump, Climb, Hurt, Dead, Fly };
    Kind kind = Stand;
    rt::Ref<Entity> attacker;  // Hurt only
    rt::Ref<rt::Anon> weapon;  // Hurt only

    HeroState() = default;
    HeroState(Kind k, rt::Ref<Entity> by = nullptr, rt::Ref<rt::Anon> w = nullptr)
        : kind(k), attacker(std::move(by)), weapon(std::move(w)) {}
    static HeroState hurt(Entity* by, rt::Ref<rt::Anon> w) { return HeroState(Hurt, rt::Ref<Entity>(by), std::move(w)); }
    bool operator==(const HeroState& o) const {
        return kind == o.kind && attacker.get() == o.attacker.get() && weapon.get() == o.weapon.get();
    }
};

// The object the confirm button would act on: its prompt and its action.
struct PlatformAction {
    rt::String text;
    rt::Callback<bool(rt::Callback<void()>, rt::Callback<void()>)> action;
};

class Hero : public Fighter, public HeroApi {
    QV_CLASS(Hero, Fighter)
public:
    HeroState state;
    bool moving = false;
    int32_t lastLR = 6;
    rt::Ref<h2d::col::Point> friction;
    bool onGround = false;
    bool bumped = false;  // the jump came from a mushroom bumper
    bool hitLock = false;
    double jumpTime = 0;
    double speedRef = 0;
    rt::Ref<Keys> K;
    double oldx = 0, oldy = 0;
    bool autoScroll = false;
    double moveAcc = 1.0;
    bool climbLock = false;
    double ladderDelta = 0;
    bool wasOnGround = true;
    bool canCollide = true;
    rt::Ref<h2d::Anim> screw;
    double holdDown = 0;
    double stopCount = 0;
    double tsmoke = 0;
    rt::Ref<h3d::scene::PointLight> pt;  // the light that follows the hero in the futur's 3D levels
    rt::Ref<h2d::filter::Bloom> bloom;  // the power's filter while it runs
    bool powerRunning = false;          // the power's slow-down or speed-up runs

    void construct(double x, double y);

    // ---- entity and fighter slots
    void setZ() override;
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void remove() override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void die() override;
    bool canBeHit() override;
    void blink() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void unlockSpecial(const rt::String& name, int32_t level) override;
    void updateZ(double dt) override;

    // ---- the hero interface
    bool underWater() const override { return underwater; }
    void setStand() override;
    void setLock(bool lock) override;
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override { return state.kind == HeroState::Stand; }
    bool isLocked() const override;
    bool isJumping() const override { return state.kind == HeroState::Jump; }
    bool isDead() const override { return state.kind == HeroState::Dead; }
    bool isClimbing() const override { return state.kind == HeroState::Climb; }
    bool get_onGround() const override;
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override { return true; }
    void addGravity(double a) override;

    // ---- state machine
    void set_state(const HeroState& s);
    void updateState(double dt);
    std::optional<PlatformAction> getAction();
    void updateDir(int32_t dir);

    // ---- moves
    void updatePos(double dt, bool force = false);
    void updateFriction(double dt);

    // ---- probes and water
    bool lcollide(double x, double y) const;
    bool isLadder(double x, double y) const;
    bool isGrid(double x, double y, bool both = false);
    bool canClimb(double dy = 0);
    bool canJump();
    bool canJumpDown(double x, double y) const;
    void splashIn();
    void splashOut();

    // ---- combat
    WeaponKind set_wkind(WeaponKind k);
    static rt::Ref<rt::Anon> weaponRecord(WeaponKind k, RestrictTime era, const rt::String& levelId);
    bool canAttack();
    void attack(bool onLadder = false);
    void heroPower();
    void specialCollide();
    void addSmoke();
    // Gives back what the power changed (speed 1, time running, the bloom and the ambience): at the
    // end of the speed-up, and when the hero leaves mid-power.
    void endPower();

    // ---- helpers
    rt::String levelId() const;
    bool hasJumpAbility() const;
    void sound(const char* path);
    // Puts the feet just above the cell they are in.
    void snap();
    bool jumpHeld() const;
    // Droplets and drips alive for every hero's splashes (tests count them).
    static inline int32_t liveDroplets = 0;

private:
    bool deathStarted_ = false;
    void enterState(const HeroState& s);
    void jump();
    void landSound();
};

}  // namespace ent::p
