// The top-down hero (`ent.z.Hero`): the character the player moves in the top-down adventure and on
// the world map. A 2D sprite with four facings in the first two eras, a 3D model that turns freely
// and draws and sheathes its sword in the third. Its sources: Hero.cpp (data, construction, weapon
// records, animation names, movement, state machine), HeroAttack.cpp (the sword), HeroAction.cpp
// (the context action), HeroLife.cpp (hurt, blinking, death, script specials), HeroUpdate.cpp
// (frame update, sheathing, wing and boat), HeroBombs.cpp (bombs).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/Fighter.h"
#include "rt/Function.h"

namespace h2d {
class Sprite;
}
namespace h3d::scene {
class PointLight;
}
class Keys;
class Sprite3d;

namespace ent::fx {
class SillageBoat;
}

namespace ent::z {

// The hero's states; two are equal when constructor and arguments are.
struct HeroState {
    enum Kind { Stand, Attack, Special, Sheathe, Hurt, Dead };
    Kind kind = Stand;
    rt::Ref<Entity> attacker;  // Hurt only
    rt::Ref<rt::Anon> weapon;  // Hurt only

    HeroState() = default;
    explicit HeroState(Kind k, rt::Ref<Entity> by = nullptr, rt::Ref<rt::Anon> w = nullptr)
        : kind(k), attacker(std::move(by)), weapon(std::move(w)) {}
    static HeroState hurt(Entity* by, rt::Ref<rt::Anon> w) { return HeroState(Hurt, rt::Ref<Entity>(by), std::move(w)); }
    bool operator==(const HeroState& o) const {
        return kind == o.kind && attacker.get() == o.attacker.get() && weapon.get() == o.weapon.get();
    }
};

// A context action: the tip the HUD shows (null: none) and what the action button runs; the
// action answers whether it took the press.
struct HeroAction {
    rt::String text;
    rt::Callback<bool(rt::Callback<void()>, rt::Callback<void()>)> action;
};

class Hero : public Fighter, public HeroApi {
    QV_CLASS(Hero, Fighter)
public:
    struct Cell {
        int32_t x = 0, y = 0;
        bool operator==(const Cell&) const = default;
    };

    HeroState state;
    rt::Ref<Keys> K;
    double speedRef = 0;
    double sheatheTime = 0;
    double runFrame = 0;
    rt::Ref<Entity> currentPush;
    double pushTime = 0;  // seconds
    rt::Ref<h3d::scene::PointLight> pt;  // the light that follows the hero in the Catacombs
    double prevFrame = -1;
    bool onBoat = false, onWing = false;
    double boatTime = 0;
    bool allowDeathState = false;
    rt::Value onUsePower;
    bool animPlayed = false;
    rt::Ref<Sprite3d> boat;
    bool waitAttackEnd = false;
    bool hurtLock = false;
    bool inCart = false;
    double pressTime = 0;
    std::vector<Cell> lastPos;  // newest first, at most two
    bool stopMoving = false;

    Hero();
    ~Hero() override;
    void construct(double x, double y);

    // ---- overrides
    void setZ() override;
    bool move(double dx, double dy) override;
    void push(Entity* by) override;
    void update(double dt) override;
    void remove() override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    void blink() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    // Thrown back from the attacker as a hit throws him (the hurt state's knock-back by the
    // weapon's push-back), unharmed: no damage, no blink. A locked hero stays put, as under a hit.
    void thrownBack(Entity* from, const rt::Ref<rt::Anon>& weapon);
    void updateDir(double dx, double dy) override;
    // Starts the power of ally `who` at `level` where the hero stands, then tells the level
    // script's `onUsePower` hook, handing it a replay of the same power.
    void unlockSpecial(const rt::String& who, int32_t level) override;

    // ---- hero interface
    bool underWater() const override { return false; }
    void setStand() override;
    void setLock(bool lock) override;
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override;
    bool isLocked() const override;
    bool isJumping() const override { return false; }
    bool isDead() const override { return state.kind == HeroState::Dead; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return false; }
    bool checkHit(Entity* attacker, const rt::Ref<rt::Anon>& weapon, std::optional<double> x,
                  std::optional<double> y) override;
    bool canCharge() const override;
    void addGravity(double) override {}

    // ---- weapons and states
    WeaponKind set_wkind(WeaponKind k);
    // The weapon record of a kind in an era; fails with "TODO: set weapon <kind>" for others.
    static rt::Ref<rt::Anon> weaponRecord(WeaponKind k, RestrictTime era);
    void set_state(const HeroState& s);
    void updateState(double dt);
    void initPressTime(std::optional<double> value = std::nullopt) { pressTime = value.value_or(0); }

    // ---- movement
    void updatePos(double dt);
    // The step of the input axes for a step dt, before the ladder's scaling.
    std::pair<double, double> inputStep(double dt) const;

    // ---- attacks
    bool canAttack() const;
    bool checkBeforeAttack();
    void weaponAttack();

    // ---- context action
    std::optional<HeroAction> getAction();
    // The probe point in front of the hero and its two side points.
    struct Probe {
        double px, py, x1, y1, x2, y2;
    };
    Probe frontProbe() const;

    // ---- sheathing (3D)
    bool canSheathe();
    void noWeapon();
    void sheathe();

    // ---- wing and boat
    void wingTakeoff(bool silent = false);
    void wingLand(rt::Callback<void()> onEnd);
    void setSillage();

    // ---- powers (HeroPower.cpp)
    // The hero's own power: the world slows to a tenth for 150 of the hero's steps, then recovers.
    void heroPower();
    // Starts the power of `who` at `level` from (x, y) facing `angle`.
    void dispatchPower(const rt::String& who, int32_t level, double x, double y, double angle);

    // ---- bombs
    void putBomb(Cell cell);
    void launchBomb();

    // Plays a sound of the pack on the hero; a pack without it stays silent.
    void sound(const char* path, bool loop = false);
    // The level's id, or the empty string.
    rt::String levelId() const;

protected:
    void releaseCallbacks() override;

private:
    void enterHurt(const HeroState& s);
    void enterAttack();
    void holdTimer(double dt, bool bombMode);
    void transitionPush();
    void updateWorldMap(double dt);
    void updateShade(double dt);
    void armorSteps();
    void exclamation(rt::Callback<void()> onEnd);
    // The warm light that follows the 3D model in the Catacombs (none with the grey debug fill).
    void catacombsLight();
    // The wing's rise to the hover height, then the hover.
    void wingRise();
    // The third era's models: the flying model in place of the hero's, and back.
    void swapToWings();
    void swapFromWings(rt::Callback<void()> onEnd);
public:
    rt::Ref<ent::fx::SillageBoat> sillage_;  // the running wake, for tests

private:
    rt::Ref<h2d::Sprite> swingMarker_;
};

}  // namespace ent::z
