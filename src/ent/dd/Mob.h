// The brawler's monster base (`ent.dd.Mob`): the monster sheet's life and attack, the states with
// their entry work (animations, knock-downs, getting up, the death and its blink), being struck
// (`ddHurt`), striking the hero and the boxes while an attack is live, the give-way rule of two
// walkers, and the factory `create` by kind name. Each subclass decides in its `update`.
#pragma once

#include "ent/dd/Fighter.h"

namespace ent::dd {

enum class MobState : int32_t { Stand, Patrol, Attack, Fall, Hurt, Dead, Escape, Special, Jump, Stun, Charge };

class Mob : public Fighter {
    QV_CLASS(Mob, Fighter)
public:
    rt::String mkind;
    double hurtRecover = 0;
    double fallRecover = 0;
    MobState state = MobState::Stand;
    bool hitHero = false;
    bool hitBox = false;
    bool attacking = false;
    int32_t attackValue = 0;
    double pushBackValue = 0;
    int32_t requiredHits = 0;
    bool forceFall = false;
    rt::Value value;  // the spawn point's or the script's extra value

    static inline int32_t created = 0;  // monsters constructed, for tests

    // Fails with "Missing monster." + kind when the monster sheet has no row of the kind. A plain
    // monster starts standing.
    void construct(const rt::String& kind, double x, double y);
    // The factory: the class of the kind name, a plain monster for any other.
    static rt::Ref<Mob> create(const rt::String& kind, double x, double y, const rt::Value& value = rt::Value());

    bool move(double dx, double dy) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) override;
    // ---- virtual operation added
    virtual void set_state(MobState s);

    void set_attacking(bool v);
    bool is(MobState s) const { return state == s; }
    // The hero's position, or this monster's own when there is no hero.
    double heroX() const;
    double heroY() const;
    // The hero stands at or in front of the monster along its facing.
    bool heroInFront() const;
    void playOnce(const char* name, double speed = 1, rt::Callback<void()> onEnd = nullptr);
    void playLoop(const char* name, double speed = 1);
    // Runs f after the delay when the state is still s.
    void waitIn(double delay, MobState s, rt::Callback<void()> f);
    // The shared getting-out-of-line step with the step k × dt.
    void escapeStep(double k, double dt);

protected:
    // The death blink: toggles the visibility, then dies.
    void deathBlink();
    // The lying body's collision box, 1.5 tiles behind the monster.
    void lieDown();
    double keptXMin = 0, keptXMax = 0;
};

}  // namespace ent::dd

QV_ENUM(ent::dd::MobState)
