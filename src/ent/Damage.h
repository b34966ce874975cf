// Damage tokens (`ent.Damage`, `ent.PowerDamage`): entities without a place in the world, handed as
// the attacker to a fighter's `hurt` when the blow comes from no world object. They leave the game
// at once; their kind carries the amount, or the ally power and its level.
#pragma once

#include "ent/Entity.h"

namespace ent {

class Damage : public Entity {
    QV_CLASS(Damage, Entity)
public:
    void construct(int32_t amount, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt);
};

class PowerDamage : public Entity {
    QV_CLASS(PowerDamage, Entity)
public:
    void construct(const rt::String& power, int32_t level, std::optional<double> x = std::nullopt,
                   std::optional<double> y = std::nullopt);
};

}  // namespace ent
