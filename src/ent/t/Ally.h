// A tactics ally (`ent.t.Ally`): the hero's unit and the party members' units. Its figures come
// from the `stats` row of its kind ("Hero", "Deza", ...), its statistics, for a companion, from
// that row's growth at the party's level. Ability points (`ap`) pay for the powers; the charge and
// the powers themselves are stand-ins that end the action at once until the powers' issue lands.
#pragma once

#include <vector>

#include "ent/t/Fighter.h"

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

    // Stand-in: the charge ends at once.
    void addPower(rt::Callback<void()> onDone);
    int32_t getPowerCost(int32_t level) const;
    int32_t getPowerRange(int32_t level) const;
    // Pays the cost; stand-in: the power ends at once.
    void usePower(int32_t level, rt::Callback<void()> onDone);

    // The first `stats` row whose column `col` is `key`, or null.
    static rt::Value statsRow(const char* col, const rt::String& key);
    // Reads the row's move distance, defence type and first weapon into the unit.
    void readRow(const rt::Value& row);
};

}  // namespace ent::t
