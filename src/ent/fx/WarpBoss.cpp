/*
 * Runs the shared pixel capture straight from construct behind a hidden sprite, and at removal
 * calls a remove method, looked up by name, on the values in effects.
 */
#include "ent/fx/WarpBoss.h"

#include "ent/fx/WarpSwirl.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::WarpBoss, "ent.fx.WarpBoss") {
    b.field("startY", &WarpBoss::startY);
    b.field("toY", &WarpBoss::toY);
}

void WarpBoss::construct(double x, double y, std::vector<rt::Ref<Entity>> list) {
    effects.clear();
    Entity::construct(EntityKind::of(FxKind::FxWarp1), x, y);
    sprite->set_visible(false);
    ent = std::move(list);
    toY = y - 0.5;
    startY = y;
    sprite->set_isLevelOver(true);
    sprite->set_blendMode(Sprite::BlendMode::Add);
    fxNpc();
}

void WarpBoss::fxNpc() { WarpSwirl::start(*this, ent, true); }

void WarpBoss::remove() {
    // Works on a copy, since an invoked method may change effects. Values that hold no object, or
    // whose class lacks the method, are skipped.
    auto list = effects;
    for (auto& e : list) {
        auto* o = e.object();
        auto* c = o ? o->getClass() : nullptr;
        if (auto* m = c ? c->findMethod(rt::String("remove")) : nullptr) m->invoke(e, {});
    }
    Entity::remove();
}

void WarpBoss::releaseCallbacks() {
    Entity::releaseCallbacks();
    effects.clear();
    ent.clear();
}

}  // namespace ent::fx
