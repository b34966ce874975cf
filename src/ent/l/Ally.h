// A laboratory ally (`ent.l.Ally`): a companion of the party fighting beside the hero, with magic
// and ability points, the four timed effects of the spells (ice armour, booster, fire power,
// retaliation) and their pictures, the turn and choice markers; its spells (`Ally.cpp`) and its
// charge and powers (`AllyPowers.cpp`).
#pragma once

#include <vector>

#include "ent/l/Fighter.h"

#include "h2d/Anim.h"
#include "h2d/HtmlText.h"

namespace ent::l {

class Ally : public Fighter {
    QV_CLASS(Ally, Fighter)
public:
    double mp = 0, mpMax = 0;
    int32_t ap = 0;
    rt::String npcKind;
    rt::Ref<h2d::HtmlText> texteLife, texteLifeMax, texteMp, texteMpMax;
    rt::Ref<h2d::Anim> cursorCurrentTurn, cursorChoice;
    double timerIceArmor = 0, timerBooster = 0, timerFirePower = 0, timerRetaliate = 0;
    rt::Ref<h2d::Anim> iceArmor, booster, auraFirePower, auraRetaliate;
    double waitingMana = 0;
    rt::Ref<h2d::Anim> iconeCharge;
    double waitForPower = 0;
    std::vector<rt::Value> parts;
    double timeApColor = 0;
    bool pulseRunning = false;  // the ability-point pulse runs

    void construct(const rt::String& npcKind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void die() override;

    void wait();
    int32_t getPowerCost(int32_t level) const;
    int32_t getSpellCost(int32_t spell) const;
    int32_t getPowerRange(int32_t level) const;
    void usePower(int32_t level, const rt::Ref<Fighter>& target);
    void addPower();
    void useSpell(int32_t spell, const rt::Ref<Ally>& target);
    void confuse();
    void heal(Ally* target);
    void armor(Ally* target);
    void iceBooster(Ally* target);
    void firePower(Ally* target);
    void retaliate(Ally* target);
    void dezaPower(int32_t level, rt::Callback<void()> onEnd);
    void vadidPower(int32_t level, rt::Callback<void()> onEnd);
    void rarizaPower(int32_t level, rt::Callback<void()> onEnd);
    void notSeleted();
    void selected();

    // Deza, Vadid or Rariza (kind ENpc with that name).
    bool is(const char* companion) const { return isNamed(EntityKind::ENpc, companion); }
    bool isCompanion() const { return is("Deza") || is("Vadid") || is("Rariza"); }

    // The images made by the constructor, in its order.
    std::vector<rt::Ref<h2d::Anim>> images() const;

private:
    // Counts a timed effect down on the game's queue until it ends; `menuFreezes` also stops it
    // while a sub-menu or a target choice is open.
    void countdown(double Ally::*timer, rt::Ref<h2d::Anim> Ally::*image, bool menuFreezes);
};

// The cast and effect sheet of a companion's spells ("" for an ally without spells).
const char* spellSheet(const Ally& caster);

}  // namespace ent::l
