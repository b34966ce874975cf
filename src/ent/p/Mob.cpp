#include "ent/p/Mob.h"

#include "cdb/Parser.h"
#include "game/Data.h"
#include "rt/Reflect.h"

namespace ent::p {

QV_REFLECT(ent::p::Mob, "ent.p.Mob") {
    b.field("mkind", &Mob::mkind);
}

void Mob::construct(const rt::String& k, double x, double y, const rt::Value& v) {
    Fighter::construct(EntityKind::mob(k), x, y);
    mkind = k;
    value = v;
    rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(k), true) : rt::Value();
    life = cdb::member(row, "life").toInt();
    set_isCollide(true);
    created++;
}

rt::Ref<FighterBase> Mob::create(const rt::String& kind, double x, double y, const rt::Value& value) {
    if (!Data::monster || Data::monster->resolve(rt::Value(kind), true).isNull()) return nullptr;
    return rt::create<Mob>(kind, x, y, value);
}

}  // namespace ent::p
