// The tactics unit base (`ent.t.Fighter`): every piece on a tactics board. It holds the unit's
// statistics and weapon, its cell (`px`, `py`: the sprite stands at column + 0.5, row + 1), its
// side, the damage rule, the hurt sequence with its small life bars, the melee exchange with at
// most one counter-attack, the ranged shot, the heal, and the unit's death with its last words.
// Units register with the running controller (`Game.tacticsIA`) when they are made.
#pragma once

#include <optional>

#include "ent/FighterBase.h"
#include "game/State.h"
#include "logic/TacticsRules.h"

namespace h2d {
class Bitmap;
class HtmlText;
class Sprite;
}  // namespace h2d

namespace ent::t {

// The columns of a weapon row that the battle reads.
struct Weapon {
    int32_t attackType = 0;
    double criticsChance = 0;
    double impactRay = 0;
    int32_t rangeMax = 0, rangeMin = 0;
};

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    HeroLevel ownStats;  // attack, defense, level, life (the maximum), xp
    int32_t uid = 0;
    std::optional<Weapon> weapon;
    int32_t moveDist = 0;
    int32_t defenseType = 0;
    bool played = false;
    rt::Ref<Fighter> target;  // the unit it is after; none at construction
    bool pSide = false;
    double hitCoeff = 0;
    bool pushed = false;
    bool stillFreezing = false;
    rt::Ref<h2d::Bitmap> blife, mlife, flife;
    bool hasAnimEnd = false;
    double oldLife = 0;
    bool dying = false;  // `die` has run once

    static inline int32_t _UID = 0;

    void construct(const EntityKind& kind, double x, double y);

    // The statistics; the hero's are the saved level record itself.
    virtual HeroLevel& stats() { return ownStats; }

    void update(double dt) override;
    void remove() override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void die() override;

    int32_t get_px() const;
    int32_t get_py() const;
    int32_t set_px(int32_t c);
    int32_t set_py(int32_t r);
    bool set_played(bool b);
    void isHealed(int32_t amount);
    double tHurt(Fighter* attacker, double coef = 1);
    void attack(const rt::Ref<Fighter>& target, bool firstBlow, rt::Callback<void()> onDone);
    void heal(const rt::Ref<Fighter>& target, rt::Callback<void()> onDone);
    void distAttack(const rt::Ref<Fighter>& target, rt::Callback<void()> onDone);
    logic::tactics::Damage calculDamage(Fighter* attacker, double coef = 1);
    logic::tactics::Damage doDamage(Fighter* attacker, double coef = 1);
    void setDir(int32_t dir);
    rt::Ref<h2d::HtmlText> getText(const rt::String& text = rt::String(), const rt::Ref<h2d::Sprite>& parent = nullptr);

    // Drops the unit's own queue and hooks once it has left the battle for good (they hold it).
    void release();
    // The kind's name (EMob, ENpc), null for others.
    bool isMob(const char* name) const;
    bool isNpc(const char* name) const;
    // Whether the game-mode damage factor applies to this unit.
    bool takesModeFactor() const;
    // The key of the unit's last words in the "lastWords" texts, or null.
    rt::String lastWordsKey() const;

protected:
    void releaseCallbacks() override;
    // Sets the three small bars' visibility.
    void showBars(bool v);
    // The end of a death: out of the queue, the next may play.
    void leaveDeathQueue();
    void playDeath();
};

// Plays a sound of the packs for an entity (none when the packs lack it).
void sfx(const char* path, Entity* e = nullptr);

}  // namespace ent::t
