// The platform monster base (`ent.p.Mob`): the monster's row of the `monster` sheet and its life,
// the era's speeds, a state machine that subclasses fill, the tests they build on (ground, lifts,
// walking, sight, attack, contact with the hero), being hurt and dying with effects, sound and
// rewards, and the crush of a monster a lift carries into a ceiling. The pushable and breakable
// scenery stands on it too. `create` is the platform factory (MobFactory.cpp).
//
// Creation is two-phase: `construct` calls the overridable `initC` and `set_state`, so a
// subclass's overrides already answer while the base is built.
#pragma once

#include <cstdint>

#include "ent/p/Fighter.h"
#include "rt/Value.h"

namespace ent::p {

enum class MobState : int32_t { Start, Stand, Patrol, Aggro, Attack, Jump, Fall, Climb, Hide, Charge, Hurt, Dead, Special, Sleep };

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    struct Tuning {
        double speed = 0, aggroSpeed = 0, aggroDist = 0;
    };

    Tuning C;
    MobState state = MobState::Start;
    double patrolTime = 0;
    double patrolSleep = 0;
    rt::Value data;  // the monster's row of the `monster` sheet
    bool touchedByHero = false;
    double distCoeff = 1.0;  // every sight distance is multiplied by it

    static inline int32_t created = 0;  // monsters constructed, for tests

    // Fails with the database's "Missing monster.<kind>" when the sheet has no row of the kind.
    void construct(const rt::String& kind, double x, double y);

    // The factory: the class of the kind key, or null for a key it does not know; a row of the
    // table without a builder fails, naming it.
    static rt::Ref<Mob> create(const rt::String& kind, const rt::Value& value, double x, double y);

    rt::String kindKey() const { return kind.name; }

    // ---- overrides
    void update(double dt) override;
    void die() override;
    bool isBoss() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;

    // ---- virtual operations added, in slot order
    virtual void initC();
    virtual bool onLift(double x, double y);
    virtual void updatePos(double dt);
    virtual bool canSeeHero(double dist);
    virtual bool canAttack(double dist);
    virtual bool canWalk(double dist);
    virtual MobState set_state(MobState s);
    virtual void updateState(double) {}

    bool onGround();
    void orientTo(double x);
    // Whether the point (both given) or this monster's box touches a pushable or bouncing object.
    bool specialcollide(std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
    bool heroCollide();
    // The row above the first solid cell under the entity (cells outside the map are solid).
    int32_t getGroundY(Entity* other);

    // The era's contact push-back: 0.2, 0.25, 0.3.
    static double eraPush();
    // A weapon record of zeros but the push-back.
    static rt::Ref<rt::Anon> pushWeapon(double pushback);
    // Plays a sound of the packs on the entity.
    static void sound(Entity* on, const char* path);
};

}  // namespace ent::p

QV_ENUM(ent::p::MobState)
