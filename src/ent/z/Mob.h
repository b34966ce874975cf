// The top-down monster base (`ent.z.Mob`): the monster's database row, a per-era tuning record, a
// state machine, the hurt reaction and death, contact damage to the hero and the building blocks of
// wandering and chasing that concrete monsters call from their `updateState`. `create` is the
// factory that maps a kind key to the class that plays it (MobFactory.cpp).
#pragma once

#include <cstdint>

#include "ent/z/Fighter.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "rt/Value.h"

namespace ent::z {

// The states of a monster; only `Hurt` carries values (who struck, with what, and what to run
// when the knock-back ends).
struct MobState {
    enum Kind : int32_t {
        Start, Stand, Patrol, Aggro, Attack, Jump, Charge, Dodge, Flee, Run, Hurt, Dead, Sleep, Special, Swim,
        Turn, Fall, Stun, Tp, Laugh, Bolt, ChangeMode
    };
    Kind kind = Start;
    rt::Ref<Entity> by;
    rt::Ref<rt::Anon> weapon;
    rt::Callback<void()> onEnd;

    MobState(Kind k = Start) : kind(k) {}  // NOLINT: states read as their constructor
    static MobState hurt(Entity* by, rt::Ref<rt::Anon> weapon, rt::Callback<void()> onEnd);
    // Constructors without values are one value each; every `Hurt` is a new one.
    bool same(const MobState& o) const { return kind == o.kind && kind != Hurt; }
    bool operator==(Kind k) const { return kind == k; }
    static const char* name(Kind k);
};

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    // The tuning record: speeds in tiles per frame unit, patrol timings in frame units.
    struct Tuning {
        double speed = 0, aggroSpeed = 0, aggroDist = 0, patrolTime = 0, patrolSleep = 0;
    };

    Tuning C;
    MobState state;
    double patrolTime = 0;
    double patrolSleep = 0;
    bool hurtLock = false;
    rt::Ref<h2d::col::Point> cellTarget;
    rt::Value data;  // the monster's row of the `monster` sheet
    bool autoHeroCollide = false;
    bool diedPlayed = false;
    rt::Ref<h2d::col::Bounds> heroHitBounds;
    rt::Ref<h2d::col::Point> savePos;
    double saveCpt = 0;
    double aggrodecal = 0;

    static inline int32_t created = 0;  // monsters constructed, for tests

    // Fails with the database's "Missing monster.<kind>" when the sheet has no row of the kind.
    void construct(const rt::String& kind, double x, double y);

    // The factory: the class of the kind key, or a plain script-locked monster playing "stand".
    static rt::Ref<Mob> create(const rt::String& kind, double x, double y, const rt::Value& value = rt::Value());
    // The factory for level data and spawn points: a failure (a kind the database lacks) is written
    // to the trace log and gives null, so that one bad entry does not stop the level.
    static rt::Ref<Mob> createReported(const rt::String& kind, double x, double y, const rt::Value& value);
    // Every life is the row's life times this; the script API's `setMobPower` sets it. The rules
    // service's damage formula reads the same number.
    static int32_t& POWER();

    rt::String kindKey() const { return kind.name; }
    MobState::Kind stateKind() const { return state.kind; }

    // ---- overrides
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    bool isBoss() override;
    void blink() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;

    // ---- virtual operations added, in slot order
    virtual void initC();
    virtual void setRandomDir();
    virtual void updatePos(double dt);
    virtual void getPosFromHero(double dist = 1);
    virtual void updateAggro(double dt);
    virtual bool canAttack();
    virtual bool heroCollide();
    virtual bool canSeeHero(double dist);
    virtual void set_state(const MobState& s);
    virtual void updateState(double) {}

    bool isCovered(double dist);
    bool canAggro(double dist);
    // The hurt with a completion run when the knock-back ends (the hit protocol's hurt has none).
    void hurtThen(Entity* attacker, const rt::Ref<rt::Anon>& weapon, rt::Callback<void()> onEnd);

    // Plays a sound of the packs on the entity.
    static void sound(Entity* on, const char* path);
    // A chance of p per update: a draw in [0, 1) divided by the game's step below p.
    bool chance(double p) const;
    // A weapon record of zeros but the given fields.
    static rt::Ref<rt::Anon> weapon(double range = 0, double arc = 0, double reload = 0, double pushback = 0,
                                    double lateness = 0, double rootTime = 0);
    // Sets the collision box and the hit box, in tiles around the sprite position.
    void setBoxes(double cx0, double cy0, double cx1, double cy1, double hx0, double hy0, double hx1, double hy1);

protected:
    void releaseCallbacks() override;
    // Whether the entity's collision box placed at (x, y) touches a wall at a corner.
    bool boxHitsWall(double x, double y);
};

}  // namespace ent::z
