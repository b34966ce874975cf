// The laboratory fighter base (`ent.l.Fighter`): what the hero, the allies and the robots of a
// laboratory battle share: the time gauge, the battle's damage rule, the hurt reaction with the
// controller lock it holds, the floating figures, and the moves (run, strike, combo, jumps, the
// return home and the end of an action, `FighterMoves.cpp`) with the electric floor's test.
#pragma once

#include <optional>

#include "ent/FighterBase.h"
#include "game/Sprite.h"

#include "h2d/HtmlText.h"
#include "logic/LaboModeIA.h"

namespace ent::l {

class Ally;
class Mob;

// The fighter's figures: `life` is the maximum life, `speed` the gauge speed.
struct LaboStats {
    int32_t attack = 0, defense = 0, life = 0;
    double speed = 0;
    int32_t xp = 0;
};

// The result of the damage rule: whether the blow was critical, and the damage.
struct DamageResult {
    bool crit = false;
    int32_t dmg = 0;
};

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    struct Home {
        int32_t dir = 0;
        double x = 0, y = 0;
    };
    LaboStats stats;
    rt::Ref<logic::LaboModeIA> ia;  // cleared by the controller's dispose
    Home firstPos;
    double speed = 0;  // tiles a step while running to a target
    rt::String name;
    double criticsChance = 0;  // of the weapon row; 0 without a weapon
    rt::Value weapon;
    int32_t defenseType = 0;
    double timeBattle = 0;
    bool isAttaking = false;
    int32_t uid = 0;
    double hitDY = 0;
    bool hasAnimEnd = false;
    bool jumping = false;
    bool electrified = false;
    // The end of a hurt reaction whose animation still plays: run once, by the animation's end or
    // by whatever replaces the animation first, so that its lock unit always comes back.
    bool hurtPending = false;

    static inline int32_t UIDGEN = 0;
    static inline int32_t alive = 0;  // laboratory fighters in memory, for the leak checks

    Fighter() { alive++; }
    ~Fighter() override { alive--; }

    void construct(const EntityKind& kind, double x, double y);

    void update(double dt) override;
    void remove() override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void die() override;

    bool isAlly() const { return kind.tag == EntityKind::EHero || kind.tag == EntityKind::ENpc; }
    bool isRobot() const { return kind.tag == EntityKind::EMob; }
    bool isNamed(EntityKind::Tag t, const char* n) const;
    // Ally timers, 0 for a robot.
    double iceArmorTimer() const;
    double boosterTimer() const;
    double firePowerTimer() const;

    void animHealMana(int32_t amount, bool mana = false);
    void playHurt();
    void tHurt(Fighter* attacker, double factor = 1);
    void tHurtCombo(Fighter* partner);
    void miss();
    DamageResult calculDamage(Fighter* attacker, double factor = 1);
    DamageResult doDamage(Fighter* attacker, double factor = 1);
    void setDir(int32_t d);
    double updateTimeBattle(double dt);
    // ---- moves (FighterMoves.cpp)
    void prepareMoveTo(Fighter* target);
    void fxAttack();
    void attack(const rt::Ref<Fighter>& target);
    void attackCombo(const rt::Ref<Ally>& partner, const rt::Ref<Fighter>& target);
    void attackTurret(const rt::Ref<Fighter>& target);
    void attackMotherBrain();
    int32_t getHitFrame() const;
    void moveBack(std::optional<int32_t> direction = std::nullopt, bool finish = true, bool report = true);
    void jump(bool trail, double x, double y, double height, double speed);
    void endAction(int32_t idle, bool release = true);
    bool testElectric();
    void becomeElectrified();
    rt::Ref<h2d::HtmlText> getText(const rt::String& text = rt::String(), rt::Ref<h2d::Sprite> parent = nullptr);

    // The blow of a strike or the turret's fire has landed, or the strike cannot land any more:
    // the frame passed the hit frame, the sprite went, or a non-looping animation stopped short.
    bool passedHitFrame(double h);
    // Whether this fighter's controller still runs its battle.
    bool inBattle() const;

protected:
    void flash();
    void floatText(const rt::Ref<h2d::Sprite>& t, int layer);
    void endHurt();
    void endHurtNow();
};

// The opposite of a direction code (1 and 9, 4 and 6); any other code unchanged.
int32_t oppositeDir(int32_t d);
// The damage rule's figures before the caller's scaling: the base of an attack A against a
// defence D, and the total of a critical or plain blow with its spread.
double baseDamage(int32_t attack, int32_t defense);
// The rule's damage of a blow: the base with its spread u (in [-0.2, 0.2)), a critical total
// truncated, two thirds against ice armour, half as much again with fire power, rounded up.
int32_t ruleDamage(int32_t attack, int32_t defense, double u, bool crit, double factor, bool iceArmour, bool firePower);
// What a robot loses of a rule's damage (a tenth, rounded up); what the party loses (the
// difficulty factor, rounded up).
int32_t robotShare(int32_t dmg);
int32_t partyShare(int32_t dmg, double difficulty);
// The first row of the `stats` sheet whose `column` ("npc" or "monster") is `id`; null when none.
rt::Value statsRow(const char* column, const rt::String& id);
// The first entry of a row's list column (`weapons`, `levelUp`); null when empty.
rt::Value firstOf(const rt::Value& row, const char* column);
// Takes the weapon's critical chance and the defence type of a stats row.
void takeWeapon(Fighter& f, const rt::Value& row);

}  // namespace ent::l
