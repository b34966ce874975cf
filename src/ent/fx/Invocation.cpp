#include "ent/fx/Invocation.h"

#include <cmath>
#include <memory>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/Bar.h"

namespace ent::fx {

namespace invocation {
namespace {

bool isA(const rt::Object& o, const char* cls) {
    for (auto* c = o.getClass(); c; c = c->super())
        if (c->name() == rt::String(cls)) return true;
    return false;
}

// The damage as a number rising from the fighter, in the level.
void number2d(Game& g, Entity& f, int32_t dmg) {
    double cell = g.level->cellSize;
    auto n = rt::create<ui::BigNumber>(dmg);
    n->set_align(rt::String("center"));
    n->set_color(rt::create<h3d::Vector>(1, 72.0 / 255, 0, 1));
    n->setPos((f.sprite->x + hxd::Math::srand(0.2)) * cell, (f.sprite->y - 1 + hxd::Math::srand(0.2)) * cell);
    g.level->root2d->addChildAt(n, Const::LAYER_HERO + 1);
    auto rise = std::make_shared<double>(0.25);
    g.event->waitUntil([n, rise](double dt) {
        if (*rise < 0.05) {
            *rise = 0;
            n->alpha -= 0.1 * dt;
            if (n->alpha <= 0) {
                n->remove();
                return true;
            }
        }
        n->set_y(n->y - *rise);  // a fixed amount a step
        *rise *= std::pow(0.98, dt);
        return false;
    });
}

}  // namespace
}  // namespace invocation

QV_REFLECT(ent::fx::Invocation, "ent.fx.Invocation") {}

int Invocation::tacticsDistance(double ax, double ay, double mx, double my) {
    return std::abs(int(std::trunc(ax - mx))) + std::abs(int(std::trunc(ay - my)));
}

void Invocation::screenDamage(Game& g, const rt::String& kind) {
    if (g.scroll) g.scroll->shake(nullptr, 0.7, 1.2);
    auto token = rt::create<PowerDamage>(kind, 2);
    bool futur = g.state && g.state->currentTime == 2;
    auto fighters = g.fighters;
    for (auto& f : fighters) {
        const char* cls = g.mode == Game::TopDown ? "ent.z.Mob" : g.mode == Game::Platform ? "ent.p.Mob"
                                                             : g.mode == Game::Shooter  ? "ent.s.Mob"
                                                                                        : nullptr;
        if (!cls) rt::trace(rt::Value(rt::String("TODO !!!")));
        else if (!invocation::isA(*f, cls)) continue;
        if (!f->intoScreen() || !f->canPowerHit(kind)) continue;
        int32_t life = f->life;
        int32_t dmg = g.logic ? g.logic->calcDamages(f.get(), token.get(), rt::Value(Const::defaultWeapon())) : 0;
        f->hurt(rt::create<Damage>(dmg, f->sprite->x, f->sprite->y).get(), Const::defaultWeapon());
        // The 3D number is drawn on the HUD's scene with the 3D model sprite's screen position,
        // left to the futur level's landing.
        if (f->life != life && !futur) invocation::number2d(g, *f, dmg);
    }
}

void Invocation::screenDamageTactics(TacticsStandIn& t, const rt::String& kind, rt::Callback<void()> onEnd) {
    rt::Ref<Entity> unit;
    for (auto& a : t.allies)
        if (a->kind.tag == EntityKind::ENpc && a->kind.name == kind) {
            unit = a;
            break;
        }
    // Without the ally's unit the battle still gets its completion (it would wait for ever).
    if (!unit) {
        if (onEnd) onEnd();
        return;
    }
    t.lastTarget = unit;
    auto monsters = t.monsters;
    for (auto& m : monsters)
        if (tacticsDistance(unit->sprite->x, unit->sprite->y, m->sprite->x, m->sprite->y) <= 5 && t.tHurt)
            t.tHurt(*m, *unit, 2);
    if (t.playFame)
        t.playFame(std::move(onEnd), 0.5);
    else if (onEnd)
        onEnd();
}

}  // namespace ent::fx
