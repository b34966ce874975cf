/*
 * Plays a boss's death in two stages: construct shows a light and a sphere where the boss was, and
 * after a delay on the game's queue addParts throws out fragments that step moves until none is
 * left. The closures on that queue hold references to the explosion, which keep it alive between
 * stages. The boss is held until the fragments have taken their position from its sprite, and the
 * level is remembered so that a change of level can be noticed.
 */
#include "ent/s/fx/BossExplode.h"

#include <cmath>
#include <numbers>

#include "ent/fx/FxParticles.h"
#include "ent/fx/SpriteFx.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/mat/Material.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::fx::BossExplode, "ent.s.fx.BossExplode") {}

namespace ent::s::fx {

namespace boss_explode {
namespace {

constexpr const char* LIGHT = "futur/fx/deathboss/Model.FBX";
constexpr const char* SPHERE = "futur/fx/deathboss/Sphere.FBX";
constexpr const char* FRAGMENT = "futur/fx/deathboss/sphere01[ALPHA].png";

// The explosion's light model, its "Box" meshes drawn added.
rt::Ref<Sprite3d> lightModel() {
    auto s = rt::create<Sprite3d>(ent::fx::modelKind(LIGHT));
    for (auto* m : s->getMeshes())
        if (m->name.length() >= 3 && m->name.substr(0, 3) == rt::String("Box") && m->material)
            Sprite3d::initMaterial(*m->material, Sprite::BlendMode::Add);
    return s;
}

rt::Ref<Sprite3d> onceModel(rt::Ref<Sprite3d> s, double x, double y, double z, double scale) {
    s->set_x(x);
    s->set_y(y);
    s->set_z(z);
    s->setScale(scale);
    Sprite3d* raw = s.get();
    Sprite::PlayOptions o;
    o.loop = false;
    // The sprite holds this callback, so it captures a plain pointer; a reference would make the
    // sprite keep itself alive.
    o.onEnd = [raw] { raw->remove(); };
    s->play(rt::String(""), o);
    return s;
}

}  // namespace
}  // namespace boss_explode

BossExplode::BossExplode() = default;
BossExplode::~BossExplode() = default;

void BossExplode::construct(Mob* o) {
    game = Game::inst.get();
    owner = rt::Ref<Mob>(o);
    if (!game || !o || !o->sprite) return;
    level = game->level;
    auto& s = *o->sprite;
    double scale = s.get_scaleX();
    light = boss_explode::onceModel(boss_explode::lightModel(), s.x, s.y, s.get_z(), scale);
    sphere = boss_explode::onceModel(rt::create<Sprite3d>(ent::fx::modelKind(boss_explode::SPHERE)), s.x, s.y + 1,
                                     s.get_z(), scale);
    // The wait sits on the game's queue because the boss is dying and its own queue cannot be
    // counted on.
    rt::Ref<BossExplode> self(this);
    game->event->wait(2.8, [self] { self->addParts(); });
}

void BossExplode::addParts() {
    using hxd::Math;
    // The level changed meanwhile: its fragments would land in another level.
    if (!game || game->level != level || !owner || !owner->sprite) {
        owner = nullptr;
        return;
    }
    parts = ent::fx::fxParticles(*game, boss_explode::FRAGMENT, true);
    // Three headings shared by the whole burst, each between -pi and pi.
    double dirs[3];
    for (double& d : dirs) d = std::numbers::pi * Math::srand(1);
    auto& s = *owner->sprite;
    for (int i = 0; i < FRAGMENTS; i++) {
        auto* p = parts->alloc();
        double r0 = Math::random();
        // For these fragments fx is the speed along the ground, fy the heading in radians and fz
        // the climbing speed.
        p->fx = 0.03 + 0.3 * Math::random();
        p->fy = 2 * std::numbers::pi * Math::random();
        p->fz = 0.7 * Math::random();
        // About half the fragments gather into three jets, 1.7 times as fast and within 0.06
        // radians of a shared heading. The min keeps the index at 2 even for a draw of exactly 1.
        if (Math::random() < 0.5) {
            p->fx *= 1.7;
            p->fy = dirs[std::min(2, int(Math::random() * 3))] + Math::srand(0.06);
        }
        // Placed after the jet choice, so the starting offset points along the final heading.
        p->x = s.x + 0.2 * r0 * std::cos(p->fy);
        p->y = s.y + 0.2 * r0 * std::sin(p->fy);
        p->z = s.get_z() + 0.5 * Math::random();
        p->size = 0.8 + 0.6 * Math::random();
    }
    owner = nullptr;
    rt::Ref<BossExplode> self(this);
    game->event->waitUntil([self](double dt) { return self->step(dt); });
}

void BossExplode::preload(Mob::Preloaded& out) {
    Game* g = Game::inst.get();
    if (!g) return;
    // Both play their model's own animation once.
    for (auto s : {boss_explode::lightModel(), rt::create<Sprite3d>(ent::fx::modelKind(boss_explode::SPHERE))}) {
        Sprite3d::loadAnimation(s->kind, s->modelPath, rt::String(""));
        out.pictures.push_back(s);
    }
    auto parts = ent::fx::fxParticles(*g, boss_explode::FRAGMENT, true);
    // One particle gives the system something to draw; an empty one would show nothing.
    parts->alloc();
    out.particles.push_back(parts);
}

bool BossExplode::step(double dt) {
    if (!parts || !parts->head) {
        if (parts) parts->remove();
        parts = nullptr;
        return true;
    }
    // After a change of level the remaining fragments bounce on height 0 instead of asking the old
    // level.
    bool here = game && level && game->level == level;
    for (auto* p = parts->head; p;) {
        // Read first, because p may be removed from the list below.
        auto* next = p->next;
        p->x += p->fx * std::cos(p->fy) * dt;
        p->y += p->fx * std::sin(p->fy) * dt;
        p->z += p->fz * dt;
        double g = here ? level->getHeight(p->x, p->y, p->z) : 0;
        // A fragment under the ground is put just above it and bounces with half its speed: over
        // height 0, falling at -0.2, it goes to z = 0.01 and rises at 0.1.
        if (p->z < g) {
            p->z = g + 0.01;
            p->fz = -0.5 * p->fz;
        }
        p->fz -= 0.01 * dt;
        // The power makes the decay independent of the frame rate: one step of dt = 2 multiplies
        // by 0.9025, as two steps of 1 do.
        p->fx *= std::pow(0.95, dt);
        p->size *= std::pow(0.96, dt);
        p->r -= 0.01 * dt, p->g -= 0.01 * dt, p->b -= 0.01 * dt;
        // A fragment of size 1 drops below 0.1 after 57 steps of dt = 1; only then does it fade,
        // an alpha of 1 taking 34 more.
        if (p->size < 0.1) {
            p->a -= 0.03 * dt;
            if (p->a <= 0) p->remove();
        }
        p = next;
    }
    return false;
}

}  // namespace ent::s::fx
