// What an entity is, as a tagged value: EHero, EMob(name), EProjectile(kind), ... Its text form
// (constructor name, then the arguments in parentheses) is what the sound-effect table keys on.
#pragma once

#include "rt/Enum.h"

namespace ent {

struct EntityKind {
    enum Index {
        EHero, EMob, EProjectile, EFx, EMisc, ENpc, EActive, ESprite, EDrop, ESlot, EDamage, EPowerDamage, ENull,
        ESprite3D, EObject,
    };
    static rt::EnumInfo& info();
    // A value of the constructor with its arguments.
    static rt::Ref<rt::EnumValue> make(Index i, std::initializer_list<rt::Value> args = {});
};

}  // namespace ent
