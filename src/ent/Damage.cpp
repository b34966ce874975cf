/*
 * Builds each token as a full entity, so that its kind, sprite and boxes exist, then takes it out
 * of the game at once; missing coordinates count as 0.
 */
#include "ent/Damage.h"

#include "rt/Error.h"
#include "rt/Reflect.h"

namespace ent {

QV_REFLECT(ent::Damage, "ent.Damage") {}
QV_REFLECT(ent::PowerDamage, "ent.PowerDamage") {}

void Damage::construct(int32_t amount, std::optional<double> x, std::optional<double> y) {
    Entity::construct(EntityKind::damage(amount), x.value_or(0), y.value_or(0));
    Entity::remove();
}

void PowerDamage::construct(const rt::String& power, int32_t level, std::optional<double> x, std::optional<double> y) {
    Entity::construct(EntityKind::powerDamage(power, level), x.value_or(0), y.value_or(0));
    Entity::remove();
}

}  // namespace ent
