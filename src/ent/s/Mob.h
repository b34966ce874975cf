// The shooter monster base (`ent.s.Mob`): the monster row's life, the entry flight along a
// quadratic curve down to the flying height, the following of the target point the level's rows
// move, the white blink and hit sound, the death with its burst and its chance of a pick-up, the
// contact damage and the script's "move" special. Bosses set `flagBoss` and move themselves.
// `create` (MobFactory.cpp) makes the seven kinds by name.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "ent/s/Fighter.h"

class Sprite3d;
namespace h3d::parts {
class Particles;
}
namespace map {
class ShootLevel3d;
}

namespace ent::s {

enum class MobState { Sleep, Stand, Patrol, Attack, Hurt, Dead, Flip, Special };

struct Pt {
    double x = 0, y = 0, z = 0;
};

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    MobState state = MobState::Sleep;
    bool flagBoss = false;
    std::optional<Pt> target;
    std::optional<std::array<Pt, 3>> points;
    int32_t bulletId = 3;
    double patrolTime = 0, patrolSleep = 0, aggroTime = 0;
    int32_t rotId = 2;
    bool hurtLock = false;
    double speedRef = 0;
    rt::Value data;  // the row of the `monster` sheet
    Pt tspeed{1, 1, 1};
    double zStart = 0, t = 0;
    int32_t maxLife = 0;
    bool isReboss = false;

    void construct(const rt::String& kind, std::optional<double> z, double x, double y);
    // The factory: the monster of a kind name, null for a name outside the table.
    static rt::Ref<Mob> create(const rt::String& kind, std::optional<double> z, double x, double y);

    // What a level loads ahead for the monsters its rows will make: the pictures they draw (their
    // model, blinking white too, and a boss's death explosion) and the particle systems of their
    // effects, made in the current level to be drawn once out of sight (the level places them and
    // removes them), so that the models, animations, textures and GPU programs are there before
    // the first row flies in. Includes Sprite3d.h and h3d/parts/Particles.h where it is used.
    struct Preloaded {
        std::vector<rt::Ref<Sprite3d>> pictures;
        std::vector<rt::Ref<h3d::parts::Particles>> particles;
    };
    // Loads what a monster of the kind uses (its model, every animation the shooter monsters
    // play that its folder holds, the pictures its wounds or look put on it) and adds its pictures
    // to `out`; false for a name outside the factory's table.
    static bool preload(const rt::String& kind, Preloaded& out);

    // ---- entity and fighter slots
    void update(double dt) override;
    void remove() override;
    bool isBoss() override { return flagBoss; }
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void blink() override;
    bool move(double dx, double dy) override;
    bool canBeHit() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

    // ---- added, in slot order
    virtual void moveToTarget(double dt);
    virtual void set_state(MobState s);
    virtual void updateState(double) {}
    virtual void attack() {}

    void heroCollide();
    bool outOfScreen();
    void updateDir(double dx, double dy);
    void set_rotId(int32_t v);
    int32_t lifeOfRow() const;
    rt::String kindId() const;
    // The drop of a dying monster: with n pick-ups lying about, a chance of 1 - 0.1 n; then a
    // weapon pick-up when the hero's weapon is at most 1 and a second draw is below 0.1, else the
    // row's loot through the rules' kill.
    void dropLoot();
    enum class Loot { None, ShootUp, Kill };
    // The choice of `dropLoot` for n pick-ups lying about and the two draws (the second read
    // only when the first passes).
    static Loot lootOf(int n, int32_t weaponLevel, double first, double second);
    // The shooter level the monster flies in (null outside one).
    map::ShootLevel3d* level() const;
    // The hero's weapon level, 2 without a shooter hero.
    int32_t heroWeaponLevel() const;
    // Whether the hero can be attacked (there, not dead).
    bool heroAlive() const;
    // The points of the "move" special: the first three arguments' [x, y] (missing numbers 0).
    static std::array<Pt, 3> pathOf(const rt::Value& args);
    // A point of the quadratic curve at t.
    static Pt bezier(const std::array<Pt, 3>& p, double t);
    // The monster's state delays are doubled on the easiest difficulty (game mode 0).
    bool easy() const;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::s
