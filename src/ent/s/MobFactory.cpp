// The shooter monsters' factory: the seven kind names and their classes.
#include "ent/s/Mob.h"
#include "ent/s/monsters/Bosses.h"
#include "ent/s/monsters/Monsters.h"

namespace ent::s {

rt::Ref<Mob> Mob::create(const rt::String& kind, std::optional<double> z, double x, double y) {
    using namespace monsters;
    if (kind.isNull()) return nullptr;
    if (kind == rt::String("SVovuz")) return rt::create<Vovuz>(kind, z, x, y);
    if (kind == rt::String("SZozodevov")) return rt::create<Zozodevov>(kind, z, x, y);
    if (kind == rt::String("SZozodevovBoss")) return rt::create<ZozodevovBoss>(kind, z, x, y);
    if (kind == rt::String("SVedid")) return rt::create<Vedid>(kind, z, x, y);
    if (kind == rt::String("SVedidBoss")) return rt::create<VedidBoss>(kind, z, x, y);
    if (kind == rt::String("SPumpkin")) return rt::create<Pumpkin>(kind, z, x, y);
    if (kind == rt::String("SPumpkinBoss")) return rt::create<PumpkinBoss>(kind, z, x, y);
    return nullptr;
}

}  // namespace ent::s
