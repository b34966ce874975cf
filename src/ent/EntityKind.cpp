#include "ent/EntityKind.h"

#include <vector>

#include "rt/Reflect.h"

namespace ent {

rt::EnumInfo& EntityKind::info() {
    static rt::EnumInfo* e = rt::makeEnumRecord(
        "EntityKind", {{"EHero", 0}, {"EMob", 1}, {"EProjectile", 1}, {"EFx", 1}, {"EMisc", 1}, {"ENpc", 1},
                       {"EActive", 1}, {"ESprite", 1}, {"EDrop", 1}, {"ESlot", 0}, {"EDamage", 1},
                       {"EPowerDamage", 2}, {"ENull", 0}, {"ESprite3D", 1}, {"EObject", 1}});
    return *e;
}

rt::Ref<rt::EnumValue> EntityKind::make(Index i, std::initializer_list<rt::Value> args) {
    std::vector<rt::Value> v(args);
    return info().createIndex(int(i), v);
}

namespace entity_kind {
const rt::detail::Registrar reg{[] { EntityKind::info(); }};
}

}  // namespace ent
