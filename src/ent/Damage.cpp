#include "ent/Damage.h"

#include "rt/Reflect.h"

namespace ent {

QV_REFLECT(ent::Damage, "ent.Damage") {
    b.constructor<int32_t, double, double>();
    b.field("value", &Damage::value);
}

}  // namespace ent
