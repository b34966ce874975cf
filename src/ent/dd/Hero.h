// The brawler hero (`ent.dd.Hero`): walks along the level and in depth, climbs ladders, jumps,
// punches and kicks in chains, kicks in the air, runs the context actions, is hurt, knocked down
// and killed. The learned combos (spinning air kick, rising punch) and the summoned ally Vadid,
// whom he carries, throws and who rolls along the floor, are in HeroCombos.cpp.
#pragma once

#include <optional>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/dd/Fighter.h"

namespace ent::dd {

enum class State : int32_t { Stand, Dead, Fall, Attack, Jump, ComboJump, Hurt, Land, ComboPunch };

struct HeroAction {
    rt::String text;
    rt::Callback<void(rt::Callback<void()>, rt::Callback<void()>)> action;
};

class Hero : public Fighter, public HeroApi {
    QV_CLASS(Hero, Fighter)
public:
    bool lock = false;
    State state = State::Stand;
    double zAcc = 0;
    bool canCombo = false;
    double attTime = 0;
    std::vector<rt::Ref<Entity>> hitMobs;
    double invincible = 0;
    int32_t jumpDir = 0;
    bool jumpAttack = false;
    bool allowCombo = false;
    bool canAttack = true;
    int32_t attackCount = 0;
    double lastAttack = 0;
    rt::String waitCombo;
    rt::Callback<void()> onCombo;
    bool hasVadid = false;
    bool summunVadid = false;

    void construct(double x, double y);

    bool move(double dx, double dy) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool canBeHit() override;
    void unlockSpecial(const rt::String& name, int32_t level) override;
    void ddHurt(Entity* attacker, int32_t hits, double pushBack = 0, bool fall = false) override;

    // ---- the hero interface
    bool underWater() const override { return false; }
    void setStand() override { set_state(State::Stand); }
    void setLock(bool b) override;
    int32_t get_life() const override { return life; }
    void set_life(int32_t v) override { life = v; }
    bool isStand() const override { return state == State::Stand; }
    bool isLocked() const override { return lock; }
    bool isJumping() const override { return false; }
    bool isDead() const override { return state == State::Dead; }
    bool isClimbing() const override { return false; }
    bool get_onGround() const override { return false; }
    bool checkHit(Entity*, const rt::Ref<rt::Anon>&, std::optional<double>, std::optional<double>) override {
        return false;
    }
    bool canCharge() const override;
    void addGravity(double) override {}

    // Entering a state: the boxes reset, the state's own work, then the state stored.
    void set_state(State s);
    std::optional<HeroAction> getAction();
    bool keysJump() const;
    // Strikes every fighter the attack box reaches, once per attack.
    void checkAttack();
    // Resumes a script waiting for that move.
    void checkCombo(const rt::String& name);
    void vadidThrow();
    void vadidRoll();

    // The hits, push-back and fall of the current attack by state.
    struct Blow {
        int32_t hits;
        double push;
        bool fall;
    };
    static Blow blowOf(State s);

private:
    void resetBounds(State s);
    void nextAttack();
    void stepStand(double dt);
    void stepJump(double dt);
    void stepComboPunch(double dt);
    // The air and landing combo tests; true when a combo began.
    bool tryComboJump();
    bool tryComboPunch();
    void enterComboJump();
    void enterComboPunch();
    void summon();
    // The carried ally is let go rolling when the hero is hurt or down, unless locked.
    void dropVadid();
    void releaseCallbacks() override;
};

}  // namespace ent::dd

QV_ENUM(ent::dd::State)
