/*
 * Drives a snaking bolt and a sphere on an elliptical orbit, both placed from stored values
 * instead of by pushing the sprite along. The bolt's position is an origin plus the distance
 * travelled plus a sine sway, and `hurtBy` rewrites those parts to send it back. The sphere's
 * comes from an angle around the area's centre, turning at a speed that swings about its own base
 * value. Delays, fades and glow changes run as callbacks on the projectile's event queue, each
 * holding a reference to it. The glows live in a layer outside the sprites, so `update` moves them
 * and `remove` takes them away.
 */
#include "ent/z/projectiles/RenoShots.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/Reno.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

QV_REFLECT(ent::z::projectiles::RenoBolt, "ent.z.projectiles.RenoBolt") {
    b.field("vx", &RenoBolt::vx);
    b.field("vy", &RenoBolt::vy);
    b.field("hurt", &RenoBolt::hurt);
    b.field("ang", &RenoBolt::ang);
    b.field("cpt", &RenoBolt::cpt);
    b.field("time", &RenoBolt::time);
    b.field("da", &RenoBolt::da);
    b.field("phase", &RenoBolt::phase);
    b.method("hurtBy", &RenoBolt::hurtBy);
    b.method("explode", &RenoBolt::explode);
}
QV_REFLECT(ent::z::projectiles::RenoSphere, "ent.z.projectiles.RenoSphere") {
    b.field("ang", &RenoSphere::ang);
    b.field("chop", &RenoSphere::chop);
    b.field("dist", &RenoSphere::dist);
    b.field("ox", &RenoSphere::ox);
    b.field("oy", &RenoSphere::oy);
    b.field("spRef", &RenoSphere::spRef);
    b.field("sp", &RenoSphere::sp);
    b.field("spMax", &RenoSphere::spMax);
    b.field("canMove", &RenoSphere::canMove);
    b.property("pushbackAng", &RenoSphere::pushbackAng);
    b.method("hide", &RenoSphere::hide);
    b.method("fadeOut", &RenoSphere::fadeOut);
}

namespace reno_shots {
namespace {

// The fallback instance can be null too, so callers still test the result.
Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

double cellSize(Entity* e) {
    Game* g = gameOf(e);
    // Falls back to 16 so that a missing level or a zero cell size does not collapse every glow
    // onto the layer's origin.
    return g && g->level && g->level->cellSize > 0 ? g->level->cellSize : 16;
}

// A glow of the fight in the boss's light layer; none without the layer or the picture.
rt::Ref<h2d::Bitmap> glow(const char* path) {
    auto& layer = monsters::Reno::lights();
    auto loader = hxd::Res::get_loader();
    if (!layer || !loader) return nullptr;
    auto img = loader->loadCacheIfExists<hxd::res::Image>(rt::String(path));
    if (!img) return nullptr;
    // The tile is centred, so the coordinates set by `placeGlow` are those of the picture's
    // middle.
    auto b = rt::create<h2d::Bitmap>(img->toTile()->center(), layer);
    b->blendMode = h2d::BlendMode::Add;
    return b;
}

// Turns tiles into layer pixels: with cells of 16, a sprite at (10, 5) and `yLight` 1 give (160,
// 64).
void placeGlow(h2d::Bitmap* b, Entity* e, int32_t yLight) {
    if (!b) return;
    double c = cellSize(e);
    b->set_x(e->sprite->x * c);
    b->set_y((e->sprite->y - yLight) * c);
}

// True guarantees both a game and a hero, which the callers then use without testing them.
bool heroHit(Projectile* p) {
    Game* g = gameOf(p);
    return g && g->hero && !g->hero->isRemoved() && g->hero->hit(p);
}

}  // namespace
}  // namespace reno_shots


// ---- the bolt

void RenoBolt::construct(const rt::Ref<Entity>& o, std::optional<int32_t> ph, double x, double y, double d) {
    phase = ph.value_or(0);
    yLight = 1;
    hurt = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PRenoBolt;
    Projectile::construct(k, o, x, y);
    play(rt::String("move"), reno_shots::opts(3, true));
    Game* g = reno_shots::gameOf(this);
    // Game mode 0 gets the slower bolt; any other mode, or none, gets 0.1.
    speed = g && g->state && g->state->gameMode.value_or(-1) == 0 ? 0.08 : 0.1;
    da = d;
    switch (o && o->sprite ? o->sprite->dir : 0) {
        case 1: ang = -M_PI / 2; break;
        case 4: ang = M_PI; break;
        case 6: ang = 0; break;
        case 9: ang = M_PI / 2; break;
        default: ang = da;
    }
    // The sign of `da` carries into the width: -1 gives -2 and 1 gives 2, so the same sine bends a
    // pair to opposite sides.
    double w = da != 0 ? 2 * da : 0.15;
    // Exact comparison works because `ang` was assigned these very constants. The sway is put on
    // the axis across the flight.
    if (ang == 0 || ang == M_PI)
        vy = w;
    else
        vx = w;
    // Bolts of a pair get boxes at three quarters of the size, for example 0.225 instead of 0.3
    // for half the hit width.
    double s = da != 0 ? 0.75 : 1;
    collideBounds->set(-0.2 * s, -0.8 * s, 0.2 * s, -0.4 * s);
    hitBounds->set(-0.3 * s, -s, 0.3 * s, -0.4 * s);
    ox = x;
    oy = y;
    fx = rt::create<ent::fx::RenoBolt>(this);
    rt::Ref<RenoBolt> self(this);
    event->wait(0.1, [self] { Mob::sound(self.get(), "sfxBank/mobs/cherry_bolt_fuse.wav"); });
    addLight();
}

void RenoBolt::addLight() {
    light = reno_shots::glow("present/fx/boltLight.png");
    reno_shots::placeGlow(light.get(), this, yLight);
}

void RenoBolt::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    if (light) {
        reno_shots::placeGlow(light.get(), this, yLight);
        light->set_visible(sprite->get_visible());
    }
    // The "move" animation marks a live bolt. Once `explode` has switched it, the bolt stays in
    // place and hurts nobody while the burst plays out.
    if (sprite->get_currentAnim() != rt::String("move")) return;
    // A full sway takes about 79 steps for a pair and about 13 for a single bolt.
    cpt += (da != 0 ? 0.08 : 0.5) * dt;
    dx += speed * std::cos(ang) * dt;
    dy += speed * std::sin(ang) * dt;
    sprite->x = ox + dx + vx * std::sin(cpt);
    sprite->y = oy + dy + vy * std::sin(cpt);
    if (reno_shots::heroHit(this)) {
        // Holding a reference keeps the hero alive through `hurt`, whatever that call changes in
        // the game.
        rt::Ref<FighterBase> hero = reno_shots::gameOf(this)->hero;
        hero->hurt(this, wstats);
        explode();
    } else if (hurt) {
        Game* g = reno_shots::gameOf(this);
        // Iterates over a copy, as `hurt` may change the fighter list.
        auto list = g ? g->fighters : std::vector<rt::Ref<FighterBase>>{};
        for (auto& f : list) {
            auto* r = dynamic_cast<monsters::Reno*>(f.get());
            if (!r || r->isRemoved() || !r->hit(this)) continue;
            if (!wstats) wstats = rt::create<rt::Anon>();
            // A returned bolt carries factor 3 in phase 2 and 5 in the other phases.
            wstats->set(rt::String("damageFactor"), rt::Value(phase == 2 ? 3 : 5));
            rt::Ref<monsters::Reno> keep(r);
            keep->hurt(this, wstats);
            explode();
            break;
        }
    }
    if (isRemoved()) return;
    // A hit earlier in this call may already have started the explosion, so the animation is
    // tested again. Past 200 steps the bolt bursts if it is on screen and vanishes silently if
    // not.
    if (time > 200 && sprite->get_currentAnim() == rt::String("move")) {
        if (intoScreen())
            explode();
        else
            remove();
        if (isRemoved()) return;
    }
    time += dt;
}

void RenoBolt::explode() {
    Mob::sound(this, "sfxBank/mobs/cherrybolt_impact.wav");
    rt::Ref<RenoBolt> self(this);
    play(rt::String("explode"), reno_shots::opts(2, false, [self] {
             // The bolt may have been removed by other means before the animation ends.
             if (!self->isRemoved()) self->remove();
         }));
}

void RenoBolt::remove() {
    if (light) light->remove();
    light = nullptr;
    fx = nullptr;
    Projectile::remove();
}

// Turns the bolt against its sender. A single bolt takes the hero's facing; one of a pair flies
// directly away from the attacker. The sway is dropped, so the way back is straight and faster.
void RenoBolt::hurtBy(const rt::Ref<Entity>& attacker) {
    hurt = true;
    Game* g = reno_shots::gameOf(this);
    if (da == 0)
        ang = g && g->hero ? g->hero->get_rotation() : ang;
    else if (attacker)
        ang = getAngTo(attacker.get()) + M_PI;
    vx = vy = 0;
    speed = 0.25;
    // It goes on from where it is.
    ox = sprite->x - dx;
    // `dx` and `dy` keep their totals, so the origin is shifted to match: at y 7 with `dy` 3 it
    // becomes 4, and the next update starts from 7 without a jump.
    oy = sprite->y - dy;
}

// ---- the sphere

void RenoSphere::construct(const rt::Ref<map::Trigger>& a, const rt::Ref<Entity>& o, double d, double an) {
    yLight = 1;
    canMove = false;
    area = a;
    time = 0;
    chop = false;
    dist = d;
    ang = an;
    if (area) {
        ox = area->x + area->width * 0.5;
        oy = area->y + area->height * 0.5;
    }
    // The orbit radii come from the boss. With another owner they stay as they were, and at their
    // default of 0 the sphere sits on the centre.
    if (auto* r = dynamic_cast<monsters::Reno*>(o.get())) {
        cx = r->cx;
        cy = r->cy;
    }
    ProjectileKind k;
    k.tag = ProjectileKind::PRenoSphere;
    Projectile::construct(k, o, ox, oy);
    collideBounds->set(-0.3, -0.8, 0.3, -0.2);
    hitBounds->set(-0.3, -0.8, 0.3, -0.2);
    rt::Ref<RenoSphere> self(this);
    // The orbit and the hero test wait for `canMove`, which is set when the spawn animation ends.
    play(rt::String("spawn"), reno_shots::opts(2, false, [self] {
             self->canMove = true;
             self->play(rt::String("move"), reno_shots::opts(2, true));
         }));
    sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
    sprite->x = ox + cx * dist * std::cos(ang);
    sprite->y = oy + cy * dist * std::sin(ang);
    // `sp` itself starts at 0, so the sphere gathers speed: at 0.00025 a call, reaching 0.035
    // takes about 140 calls.
    spRef = spMax = 0.035 + hxd::Math::random() * 0.015;
    cpt = hxd::Math::random() * M_PI * 2;
    addLight();
}

void RenoSphere::addLight() {
    light = reno_shots::glow("present/fx/boltLight.png");
    if (!light) return;
    reno_shots::placeGlow(light.get(), this, yLight);
    light->alpha = 0;
    rt::Ref<RenoSphere> self(this);
    // Brightens the glow along with the spawn animation: frame 3 of 12 gives 0.25. The wait ends
    // at the last frame, or when `remove` has cleared the light.
    event->waitUntil([self](double) {
        auto& l = self->light;
        if (!l) return true;
        double n = self->sprite->get_frameCount(), f = self->sprite->get_currentFrame();
        if (n <= 0 || f >= n - 1) {
            l->alpha = 1;
            return true;
        }
        l->alpha = f / n;
        return false;
    });
}

void RenoSphere::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    if (light) {
        reno_shots::placeGlow(light.get(), this, yLight);
        light->set_visible(sprite->get_visible());
    }
    if (!canMove) return;
    ang += sp * dt;
    // At most 0.00025 a call, whatever the step.
    sp += std::clamp(spMax - sp, -0.00025, 0.00025);
    // The target speed swings by 0.01 either way, so a base of 0.04 ranges from 0.03 to 0.05, over
    // roughly 1257 steps.
    spMax = spRef + std::sin(cpt) * 0.01;
    cpt += 0.005 * dt;
    // The angle advances even while the boss holds the sphere, so on release it appears at the
    // orbit's current point, not where it was taken.
    if (!chop) {
        sprite->x = ox + dist * cx * std::cos(ang);
        sprite->y = oy + dist * cy * std::sin(ang);
    }
    if (reno_shots::heroHit(this)) {
        if (!wstats) wstats = rt::create<rt::Anon>();
        wstats->set(rt::String("pushback"), rt::Value(0.55));
        rt::Ref<FighterBase> hero = reno_shots::gameOf(this)->hero;
        // The sphere is not used up by a hit: it tests the hero again in the next update.
        hero->hurt(this, wstats);
    }
}

void RenoSphere::hide() {
    // Hidden for 200 to 400 steps. `canMove` is left alone, so a sphere already orbiting keeps
    // turning unseen and comes back elsewhere on its path.
    time = 200 + hxd::Math::random() * 200;
    sprite->set_visible(false);
    chop = false;
    rt::Ref<RenoSphere> self(this);
    event->waitUntil([self](double dt) {
        if (self->time >= 0) {
            self->time -= dt;
            return false;
        }
        self->sprite->set_visible(true);
        self->play(rt::String("spawn"), reno_shots::opts(2, false, [self] { self->play(rt::String("move"), reno_shots::opts(2, true)); }));
        return true;
    });
}

void RenoSphere::fadeOut() {
    rt::Ref<RenoSphere> self(this);
    event->waitUntil([self](double dt) {
        auto& s = *self->sprite;
        // Tested before the subtraction: from full opacity, 13 steps bring alpha below zero and
        // the following call removes the sphere.
        if (s.get_alpha() <= 0) {
            if (!self->isRemoved()) self->remove();
            return true;
        }
        s.set_alpha(s.get_alpha() - 0.08 * dt);
        s.set_scaleX(s.get_scaleX() - 0.08 * dt);
        if (self->light) self->light->alpha = s.get_alpha();
        return false;
    });
}

// The glow is no child of the sprite and has to be detached here. Clearing the reference also ends
// the wait started in `addLight`.
void RenoSphere::remove() {
    if (light) light->remove();
    light = nullptr;
    Projectile::remove();
}

}  // namespace ent::z::projectiles
