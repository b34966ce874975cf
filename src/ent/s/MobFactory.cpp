// The shooter monsters' factory: the seven kind names and their classes, and what a level loads
// ahead for each.
#include <array>

#include "ent/EntityKind.h"
#include "ent/fx/DeathShoot.h"
#include "ent/s/Mob.h"
#include "ent/s/fx/BossExplode.h"
#include "ent/s/monsters/Bosses.h"
#include "ent/s/monsters/Monsters.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Vector.h"
#include "h3d/parts/Particles.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "map/ShootLevel3d.h"

namespace ent::s {

namespace mob_factory {
namespace {

// What a kind draws besides its model file: the model variant its class sets, the pictures its class puts on the model (a look, the darkening of
// wounds), and whether its death is a boss's.
struct KindAssets {
    const char* kind;
    int32_t modelId;
    std::vector<const char*> textures;
    bool boss;
};

const std::vector<KindAssets>& kindAssets() {
    static const std::vector<KindAssets> table{
        {"SVovuz", 0,
         {"futur/monsters/Vovuz/texture01_00.jpg", "futur/monsters/Vovuz/texture01_01.jpg",
          "futur/monsters/Vovuz/texture01_02.jpg", "futur/monsters/Vovuz/texture01_03.jpg",
          "futur/monsters/Vovuz/texture01_04.jpg", "futur/monsters/Vovuz/texture01_05.jpg",
          "futur/monsters/Vovuz/texture01_06.jpg"},
         false},
        {"SZozodevov", 0, {}, false},
        {"SZozodevovBoss", monsters::ZozodevovBoss::MODEL_VARIANT, {"futur/monsters/Zozodevov/texture02.jpg"}, true},
        {"SVedid", monsters::Vedid::MODEL_VARIANT, {"futur/monsters/Vedid/texture02.jpg"}, false},
        {"SVedidBoss", monsters::VedidBoss::MODEL_VARIANT, {"futur/monsters/Vedid/texture02.jpg"}, true},
        {"SPumpkin", 0, {}, false},
        {"SPumpkinBoss", monsters::PumpkinBoss::MODEL_VARIANT, {"futur/monsters/FlyingPumpkin/texture02.jpg"}, true},
    };
    return table;
}

// Every animation the shooter monsters and bosses play; a kind's folder holds some of them.
constexpr std::array<const char*, 9> kAnimations{"stand", "stand02", "attack", "attack02", "turn",
                                                 "turn02", "hurt", "open", "close"};

}  // namespace
}  // namespace mob_factory

rt::Ref<Mob> Mob::create(const rt::String& kind, std::optional<double> z, double x, double y) {
    using namespace monsters;
    if (kind.isNull()) return nullptr;
    // A script's loop of monsters ends at a row's room, rather than filling the level without end.
    auto* l = Game::inst ? dynamic_cast<map::ShootLevel3d*>(Game::inst->level.get()) : nullptr;
    if (l && l->currWave.size() >= size_t(map::ShootLevel3d::MAX_ROW_MONSTERS))
        rt::throwError(rt::Value(rt::String("A row holds at most ") + rt::Value(map::ShootLevel3d::MAX_ROW_MONSTERS).toString() +
                                 rt::String(" monsters: no room for ") + kind));
    if (kind == rt::String("SVovuz")) return rt::create<Vovuz>(kind, z, x, y);
    if (kind == rt::String("SZozodevov")) return rt::create<Zozodevov>(kind, z, x, y);
    if (kind == rt::String("SZozodevovBoss")) return rt::create<ZozodevovBoss>(kind, z, x, y);
    if (kind == rt::String("SVedid")) return rt::create<Vedid>(kind, z, x, y);
    if (kind == rt::String("SVedidBoss")) return rt::create<VedidBoss>(kind, z, x, y);
    if (kind == rt::String("SPumpkin")) return rt::create<Pumpkin>(kind, z, x, y);
    if (kind == rt::String("SPumpkinBoss")) return rt::create<PumpkinBoss>(kind, z, x, y);
    return nullptr;
}

bool Mob::preload(const rt::String& kind, Preloaded& out) {
    const mob_factory::KindAssets* a = nullptr;
    for (auto& k : mob_factory::kindAssets())
        if (kind == rt::String(k.kind)) a = &k;
    if (!a) return false;
    auto ekind = EntityKind::mob(kind);
    auto picture = rt::create<Sprite3d>(ekind);
    if (a->modelId) picture->setModelId(a->modelId);
    for (const char* name : mob_factory::kAnimations) Sprite3d::loadAnimation(ekind, picture->modelPath, rt::String(name));
    auto* loader = hxd::Res::get_loader().get();
    for (const char* path : a->textures)
        if (loader && loader->exists(rt::String(path))) hxd::Res::load(rt::String(path))->toTexture();
    // Hit, it blinks white: a second picture draws the model with the added colour.
    auto blinking = rt::create<Sprite3d>(ekind);
    if (a->modelId) blinking->setModelId(a->modelId);
    blinking->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
    out.pictures.push_back(picture);
    out.pictures.push_back(blinking);
    // Shot down, it leaves in smoke.
    out.pictures.push_back(rt::create<Sprite3d>(ent::fx::DeathShoot::smokeKind()));
    if (a->boss) fx::BossExplode::preload(out);
    return true;
}

}  // namespace ent::s
