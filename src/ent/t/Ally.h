// A tactics ally (`ent.t.Ally`): the hero's unit and the party members' units. Its figures come
// from the `stats` row of its kind ("Hero", "Deza", ...), its statistics, for a companion, from
// that row's growth at the party's level. Ability points (`ap`), gained by charging, pay for the
// powers: Rariza's fan of bolts, Deza's flying sword, Vadid's leap with its shockwave (AllyPowers.cpp)
// and, at level 2, each companion's summoning.
#pragma once

#include <vector>

#include "ent/t/Fighter.h"
#include "logic/TacticsPowerRules.h"

namespace ent::t {

class Ally : public Fighter {
    QV_CLASS(Ally, Fighter)
public:
    int32_t ap = 0;
    rt::String npcKind;
    std::vector<rt::Ref<Fighter>> mPushed;
    double size = 0;

    void construct(const rt::String& npcKind, double x, double y);
    void remove() override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;

    // The charge: its animation and sound, then onDone (the menu adds the point).
    void addPower(rt::Callback<void()> onDone);
    int32_t getPowerCost(int32_t level) const;
    int32_t getPowerRange(int32_t level) const;
    // Pays the cost and plays the power; onDone runs once at its end. A unit without a power ends
    // its action at once.
    void usePower(int32_t level, rt::Callback<void()> onDone);
    // The level-2 power: the companion's summoning.
    void tunlockSpecial(rt::Callback<void()> onDone);
    void rarizaPower(int32_t level, rt::Callback<void()> onDone);
    void dezaPower(int32_t level, rt::Callback<void()> onDone);
    void vadidPower(int32_t level, rt::Callback<void()> onDone);
    // One shockwave ring with its burst at the tile position (x, y).
    void vadidFx(double scale, double x, double y);
    // The companion this unit is for the powers.
    logic::tactics::Companion companion() const;

    // The first `stats` row whose column `col` is `key`, or null.
    static rt::Value statsRow(const char* col, const rt::String& key);
    // Reads the row's move distance, defence type and first weapon into the unit.
    void readRow(const rt::Value& row);
};

}  // namespace ent::t
