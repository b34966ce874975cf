/*
 * Flies the monsters' shots: a construct picks the kind, runs Projectile::construct and then sets
 * angle, speed and bounds, and update moves the sprite and, except in Spore2, tests the hero. The
 * shared update runs first and the shot may be gone after it, hence the isRemoved() checks. Hits
 * take two routes: callers of heroTestA only drop the shot, while callers of heroTestB call hurt
 * themselves. Rates are per step, so movement is multiplied by dt and decay is written pow(factor,
 * dt), PlumBolt's acceleration excepted. Callbacks given to events and animations hold a counted
 * reference to their shot.
 */
#include "ent/z/projectiles/MonsterShots.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/fx/BoltTrail.h"
#include "ent/fx/DeathShoot.h"
#include "ent/z/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Manager.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

// The names are plain strings: renaming a member in C++ does not rename it here.
QV_REFLECT(ent::z::projectiles::EyeBolt, "ent.z.projectiles.EyeBolt") {
    b.field("cpt", &EyeBolt::cpt);
    b.field("ang", &EyeBolt::ang);
}
// The nut's shadow, vr and R are members too, but are not registered.
QV_REFLECT(ent::z::projectiles::Nut, "ent.z.projectiles.Nut") {
    b.field("cpt", &Nut::cpt);
    b.field("ang", &Nut::ang);
    b.field("bounces", &Nut::bounces);
    b.field("coeffZ", &Nut::coeffZ);
}
QV_REFLECT(ent::z::projectiles::Shuriken, "ent.z.projectiles.Shuriken") {
    b.field("cpt", &Shuriken::cpt);
    b.field("ang", &Shuriken::ang);
}
// No fields of its own: the web's motion is kept in speed and targetRotation, which it does not
// declare itself.
QV_REFLECT(ent::z::projectiles::SpiderWeb, "ent.z.projectiles.SpiderWeb") {}
QV_REFLECT(ent::z::projectiles::Tornado, "ent.z.projectiles.Tornado") {
    b.field("cpt", &Tornado::cpt);
    b.field("ang", &Tornado::ang);
}
QV_REFLECT(ent::z::projectiles::Spore, "ent.z.projectiles.Spore") {
    b.field("ang", &Spore::ang);
    b.field("hitted", &Spore::hitted);
}
QV_REFLECT(ent::z::projectiles::Spore2, "ent.z.projectiles.Spore2") {
    b.field("ang", &Spore2::ang);
    b.field("zAcc", &Spore2::zAcc);
}
QV_REFLECT(ent::z::projectiles::PlumBolt, "ent.z.projectiles.PlumBolt") {
    b.field("acc", &PlumBolt::acc);
    b.field("ang", &PlumBolt::ang);
    b.method("explode", &PlumBolt::explode);
}

namespace shots_impl {
namespace {

// Falls back on the global game when the entity has none; the result can still be null, so callers
// test it.
Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

// Level height under the entity, looked up with its current z as well; 0 when there is no game or
// level.
double ground(Entity* e) {
    Game* g = gameOf(e);
    return g && g->level ? g->level->getHeight(e->sprite->x, e->sprite->y, e->sprite->get_z()) : 0.0;
}

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

// The nut's and shuriken's ground shadow on the hero layer (none without the picture or a 2D root).
rt::Ref<h2d::Bitmap> groundShadow(Entity* e) {
    Game* g = gameOf(e);
    auto loader = hxd::Res::get_loader();
    if (!g || !g->level || !g->level->root2d || !loader) return nullptr;
    auto img = loader->loadCacheIfExists<hxd::res::Image>(rt::String("past/fx/nutshadow.png"));
    if (!img) return nullptr;
    auto b = rt::create<h2d::Bitmap>(img->toTile());
    b->alpha = 0.2;
    g->level->root2d->add(b, Const::LAYER_HERO);
    return b;
}

// Tiles are 16 pixels, and the offsets shift the picture up and left of the entity's point: an
// entity at (10, 5) puts it at (152, 65.6). The entity's z is not used, so the shadow stays down
// while the nut hops.
void placeShadow(const rt::Ref<h2d::Bitmap>& s, Entity* e) {
    if (!s) return;
    s->set_x((e->sprite->x - 0.5) * 16);
    s->set_y((e->sprite->y - 0.9) * 16);
}

// Shows the current angles first and advances them afterwards, so the first call draws the model
// unturned. Without R or vr it does nothing, which is how a nut outside the 3D era passes through.
void spinModel(Entity* e, h3d::Vector* R, h3d::Vector* vr, double dt) {
    if (!R || !vr) return;
    if (auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get()); s3 && s3->obj) s3->obj->setRotate(R->x, R->y, R->z);
    R->x += vr->x * dt;
    R->y += vr->y * dt;
    R->z += vr->z * dt;
}

// A random turning speed for each axis, between -0.2 and 0.2 radian per step.
rt::Ref<h3d::Vector> spinSpeed() {
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double z = hxd::Math::srand(0.2), y = hxd::Math::srand(0.2), x = hxd::Math::srand(0.2);
    return rt::create<h3d::Vector>(x, y, z);
}

// The frame index against a share of the animation's frames.
bool frameBeyond(Entity* e, double share) { return e->sprite->get_currentFrame() > share * e->sprite->get_frameCount(); }

}  // namespace
}  // namespace shots_impl

using namespace shots_impl;

// False without a hero or hero interface, so a shot simply flies on. Callers here do nothing to
// the hero after a true result; they only remove the shot.
bool heroTestA(Projectile* p) {
    Game* g = gameOf(p);
    if (!g || !g->heroApi || !g->hero || g->hero->isRemoved()) return false;
    return g->heroApi->checkHit(p, p->wstats, std::nullopt, std::nullopt);
}

// Only answers whether the shot touches the hero; the caller must call hurt. A true result also
// proves that gameOf(p) and its hero are not null, and callers rely on that when they use the hero
// unchecked.
bool heroTestB(Projectile* p) {
    Game* g = gameOf(p);
    if (!g || !g->hero || g->hero->isRemoved()) return false;
    return g->hero->hit(p);
}

// Any era other than present and future takes the first value.
double eraSpeed(double past, double present, double futur) {
    switch (Entity::era()) {
        case RestrictTime::Present: return present;
        case RestrictTime::Futur: return futur;
        default: return past;
    }
}

// ---- the eye plant's bolt

void EyeBolt::construct(const rt::Ref<Entity>& o, bool ordinary, double x, double y, double a) {
    cpt = 0.01;
    ProjectileKind k;
    k.tag = ordinary ? ProjectileKind::PEyeBolt : ProjectileKind::PEyeBoltIce;
    Projectile::construct(k, o, x, y);
    ang = a;
    initBounds(0.2, 0.2, 0.2, 0.2, true);
    speed = 0.04;
    sprite->set_rotation2D(ang);
    sprite->set_isLevelOver(true);
    // The shot has its own weak pushback, written after Projectile::construct because wstats is
    // tested and used only from there on.
    if (wstats) wstats->set(rt::String("pushback"), rt::Value(0.1));
    play(rt::String("move"));
}

void EyeBolt::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    Game* g = gameOf(this);
    // The hero test stands first, so it also runs in the step in which age or a wall ends the
    // bolt. At 0.04 per step, 240 steps let it travel about 9.6 tiles.
    if (heroTestA(this) || cpt > 240 || (g && g->level && g->level->fcollide(sprite->x, sprite->y, this)))
        remove();
    cpt += dt;
}

// ---- the squirrel's nut

void Nut::construct(const rt::Ref<Entity>& o, double x, double y, double a) {
    coeffZ = 0.5;
    bounces = 0;
    ProjectileKind k;
    k.tag = ProjectileKind::PNut;
    Projectile::construct(k, o, x, y);
    ang = a;
    collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hitBounds->set(-0.2, -0.2, 0.2, 0.2);
    speed = eraSpeed(0.13, 0.17, 0.25);
    shadow = groundShadow(this);
    // Starting the sine at a tenth of pi launches the nut a little above the ground: 0.5 *
    // sin(0.314) is about 0.15.
    cpt = M_PI / 10;
    play(rt::String("move"));
    // Only the 3D era gets spin vectors; elsewhere both stay null.
    if (era() == RestrictTime::Futur) {
        vr = spinSpeed();
        R = rt::create<h3d::Vector>(0, 0, 0);
    }
}

// The height is a half sine over the ground. A phase past pi makes it negative, which counts as a
// bounce. With dt 1 the hops last about 28, 16 and 11 steps, since the phase runs at 0.1, 0.2 and
// then 0.3 per step, while their heights are 0.5, 0.25 and 0.125.
void Nut::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    double h = ground(this);
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    double z = h + coeffZ * std::sin(cpt);
    cpt += (bounces + 1) * 0.1 * dt;
    placeShadow(shadow, this);
    // The comparison must stay strict: after a bounce the phase is 0 and z equals h, so "<=" would
    // count another bounce in the next update.
    if (z < h) {
        bounces++;
        coeffZ *= 0.5;
        speed *= 0.6;
        // Overrides the phase advance made above, so the new hop starts exactly on the ground.
        cpt = 0;
        z = h;
    }
    sprite->set_z(z);
    if (bounces >= 3) {
        remove();
        return;
    }
    // On the last hop nut and shadow fade and the hero is no longer tested; the shadow goes
    // faster, at 0.7 per step against 0.9.
    if (bounces == 2) {
        sprite->set_alpha(sprite->get_alpha() * std::pow(0.9, dt));
        if (shadow) shadow->alpha *= std::pow(0.7, dt);
    } else if (heroTestA(this)) {
        remove();
        return;
    }
    spinModel(this, R.get(), vr.get(), dt);
}

// The shadow hangs on the level's 2D root and not on the sprite, so it has to be taken down
// separately. Clearing the reference makes a second call skip it.
void Nut::remove() {
    if (shadow) shadow->remove();
    shadow = nullptr;
    Projectile::remove();
}

// ---- the ninja squirrel's shuriken

void Shuriken::construct(const rt::Ref<Entity>& o, double x, double y, double a) {
    ProjectileKind k;
    k.tag = ProjectileKind::PShuriken;
    Projectile::construct(k, o, x, y);
    ang = a;
    collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hitBounds->set(-0.2, -0.2, 0.2, 0.2);
    speed = eraSpeed(0.13, 0.17, 0.2);
    shadow = groundShadow(this);
    cpt = M_PI / 10;
    play(rt::String("move"));
}

// Flies straight at a fixed height of 0.4, without looking at the ground or at walls. Past age 120
// it only fades and can no longer hit.
void Shuriken::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    // 0.4 radian per step, shown in eighths of a turn.
    sprite->set_rotation2D(std::floor(cpt * 0.4 * 8 / (2 * M_PI)) * 2 * M_PI / 8);
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    sprite->set_z(0.4);
    placeShadow(shadow, this);
    cpt += dt;
    // At 0.9 per step, full alpha needs about 44 steps to fall below 0.01. A multiplied alpha
    // never reaches 0 exactly, hence the small limit.
    if (sprite->get_alpha() < 0.01) {
        remove();
    } else if (cpt > 120) {
        sprite->set_alpha(sprite->get_alpha() * std::pow(0.9, dt));
        if (shadow) shadow->alpha *= std::pow(0.7, dt);
    } else if (heroTestA(this)) {
        remove();
    }
}

void Shuriken::remove() {
    if (shadow) shadow->remove();
    shadow = nullptr;
    Projectile::remove();
}

// ---- the spider's web

void SpiderWeb::construct(const rt::Ref<Entity>& o, double x, double y) {
    ProjectileKind k;
    k.tag = ProjectileKind::PSpiderWeb;
    Projectile::construct(k, o, x, y);
    collideBounds->set(-0.1, -0.5, 0.1, -0.3);
    hitBounds->set(-0.1, -0.5, 0.1, -0.3);
    speed = eraSpeed(0.26, 0.36, 0.42);
    int32_t d = o && o->sprite ? o->sprite->dir : 9;
    sprite->set_dir(d);
    // The angles follow the sprite's axes: 1 lowers y, 9 raises y, 4 lowers x and 6 raises x. Only
    // the two sideways shots are also moved away from the start point.
    switch (d) {
        case 1: targetRotation = 3 * M_PI / 2; break;
        case 4:
            targetRotation = M_PI;
            sprite->set_y(sprite->y + 0.3);
            sprite->set_x(sprite->x - 0.1);
            break;
        case 6:
            targetRotation = 0;
            sprite->set_y(sprite->y + 0.3);
            sprite->set_x(sprite->x + 0.1);
            break;
        case 9: targetRotation = M_PI / 2; break;
        default: targetRotation = 0; break;
    }
    rt::Ref<SpiderWeb> self(this);
    // The end of the animation does not remove the web; it starts a wait that removes it once the
    // fade in update has brought alpha to 0. If a hit removed the web earlier, the wait just ends.
    play(rt::String("move"), opts(1.5, false, [self] {
             self->event->waitUntil([self](double) {
                 if (self->isRemoved()) return true;
                 if (self->sprite->get_alpha() > 0) return false;
                 self->remove();
                 return true;
             });
         }));
}

void SpiderWeb::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(targetRotation) * dt);
    sprite->set_y(sprite->y + speed * std::sin(targetRotation) * dt);
    // With dt 1 this decay limits the flight to speed / 0.11: about 2.4 tiles for 0.26 and 3.8 for
    // 0.42.
    speed *= std::pow(0.89, dt);
    if (frameBeyond(this, 0.8)) sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
    // A 3D web has no frames to run out: once it has stopped it fades the same way and ends.
    if (is3D && speed < 0.01) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() <= 0) return remove();
    }
    if (heroTestA(this)) remove();
}

// ---- the wind spirit's tornado

void Tornado::construct(const rt::Ref<Entity>& o, bool ordinary, double x, double y) {
    cpt = 0.01;
    ProjectileKind k;
    k.tag = ordinary ? ProjectileKind::PTornado : ProjectileKind::PTornadoIce;
    Projectile::construct(k, o, x, y);
    collideBounds->set(-0.1, -0.4, 0.1, -0.2);
    hitBounds->set(-0.05, -0.7, 0.25, -0.3);
    speed = eraSpeed(0.05, 0.07, 0.08);
    play(rt::String("move"));
    sprite->set_isLevelOver(true);
    Mob::sound(this, SOUND);
}

// The angle is refreshed only while cpt is below 25, then kept, so the hero can sidestep it. Past
// 55 the fade branch replaces the hero test, and full alpha is gone after 20 steps.
void Tornado::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    Game* g = gameOf(this);
    if (cpt < 25 && g && g->hero) ang = getAngTo(g->hero.get());
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    speed *= std::pow(0.99, dt);
    cpt += dt;
    if (cpt > 55) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() <= 0) remove();
    } else if (heroTestA(this)) {
        remove();
    }
}

void Tornado::remove() {
    Projectile::remove();
    // Every channel playing the tornado's loop, wherever it was started.
    auto loader = hxd::Res::get_loader();
    auto snd = loader ? loader->loadCacheIfExists<hxd::res::Sound>(rt::String(SOUND)) : nullptr;
    if (!snd) return;
    if (auto m = hxd::snd::Manager::instance) {
        // The channels are collected before any is stopped, because stopping one can change the
        // linked list being walked.
        std::vector<rt::Ref<hxd::snd::Channel>> hit;
        for (auto c = m->channels; c; c = c->next)
            if (c->sound.get() == snd.get()) hit.push_back(c);
        for (auto& c : hit) c->stop();
    }
    snd->stop();
}

// ---- the mushroom's spores

void Spore::construct(const rt::Ref<Entity>& o, std::optional<bool> moving, double x, double y, double a) {
    hitted = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PSpore;
    Projectile::construct(k, o, x, y);
    ang = a;
    // "flat" stands for the 2D eras. It selects the bounds, how the spore ends and whether
    // animation frames count in update.
    bool flat = era() != RestrictTime::Futur;
    if (flat) {
        collideBounds->set(-0.2, -0.8, 0.2, -0.4);
        hitBounds->set(-0.2, -0.8, 0.2, -0.4);
    } else {
        initBounds(0.8, 0.8, 0.8, 0.8);
    }
    // An absent "moving" counts as true. A spore told not to move gets speed 0 and stays where it
    // was made.
    speed = moving.value_or(true) ? eraSpeed(0.12, 0.3, 0.3) : 0.0;
    rt::Ref<Spore> self(this);
    // In 3D a timer ends the spore; in 2D its animation does, at a random speed from 0.8 to 1.2,
    // so spores made together do not vanish together.
    if (!flat) {
        sprite->set_z((o ? ground(o.get()) : 0.0) + 0.6);
        event->wait(0.48, [self] {
            if (!self->isRemoved()) self->remove();
        });
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
    } else {
        play(rt::String("move"), opts(1 + hxd::Math::srand(1) * 0.2, false, [self] {
                 if (!self->isRemoved()) self->remove();
             }));
    }
}

void Spore::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    // Brakes hard: with dt 1 the whole flight is speed / 0.15, so 0.8 tile for 0.12 and 2 tiles
    // for 0.3.
    speed *= std::pow(0.85, dt);
    bool flat = era() != RestrictTime::Futur;
    if (flat && frameBeyond(this, 0.6)) sprite->set_alpha(sprite->get_alpha() * std::pow(0.9, dt));
    // A hit does not remove the spore, so this flag is what keeps it from hurting again in the
    // following updates.
    if (hitted) return;
    if (heroTestB(this) && (!flat || sprite->get_currentFrame() < 0.8 * sprite->get_frameCount())) {
        Game* g = gameOf(this);
        rt::Ref<FighterBase> hero = g->hero;
        hero->hurt(owner.get(), wstats);
        hitted = true;
    }
}

// ---- the hurt spore mushroom's harmless spores

void Spore2::construct(const rt::Ref<Entity>& o, double x, double y, double a) {
    ProjectileKind k;
    k.tag = ProjectileKind::PSpore2;
    Projectile::construct(k, o, x, y);
    ang = a;
    initBounds(0.1, 0.1, 0.1, 0.1);
    sprite->set_z((o ? ground(o.get()) : 0.0) + 0.6);
    zAcc = 0.22;
    speed = 0.1 + hxd::Math::random() * 0.08;
    vr = spinSpeed();
    R = rt::create<h3d::Vector>(0, 0, 0);
}

// An arc with no hero test. With dt 1 on level ground it climbs about 1.75 in 16 steps and drops
// below its starting height in the 33rd, where it ends.
void Spore2::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    // Gravity stops growing with dt above 2, and the fall speed is held at -0.7, so one long
    // update cannot throw the spore down at once.
    double g = dt > 2 ? 0.026 : 0.013 * dt;
    zAcc = std::max(zAcc - g, -0.7);
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    double h = ground(this);
    sprite->set_z(std::max(h, sprite->get_z() + zAcc * dt));
    speed *= std::pow(0.95, dt);
    // The limit equals the starting height over the owner's ground. The spore survives its first
    // update because it has already risen by about 0.2 when this is tested.
    if (sprite->get_z() < h + 0.6) {
        // Lifted before the puff is made, since the effect is created from this entity.
        sprite->set_z(sprite->get_z() + 0.2);
        if (era() == RestrictTime::Futur) rt::create<ent::fx::DeathShoot>(this);
        remove();
        return;
    }
    spinModel(this, R.get(), vr.get(), dt);
}

// ---- Plum's bolt

void PlumBolt::construct(const rt::Ref<Entity>& o, double x, double y, double offset) {
    acc = 1.01;
    ProjectileKind k;
    k.tag = ProjectileKind::PPlumBolt;
    Projectile::construct(k, o, x, y);
    sprite->set_z(0.5);
    sprite->setShadow(8, 4);
    checkFullMove = true;
    initBounds(0.2, 0.2, 0.2, 0.2, true);
    play(rt::String("move"), opts(3, true));
    speed = 0.15;
    Game* g = gameOf(this);
    // The direction is fixed here and update does not correct it. An offset of 2 turns the shot by
    // 0.2 radian, about 11 degrees.
    ang = offset / 10 + (g && g->hero ? getAngTo(g->hero.get()) : 0.0);
    fx = rt::create<ent::fx::PlumBolt>(this);
    rt::Ref<PlumBolt> self(this);
    event->wait(0.1, [self] { Mob::sound(self.get(), "sfxBank/mobs/cherry_bolt_fuse.wav"); });
}

void PlumBolt::update(double dt) {
    Projectile::update(dt);
    // Once explode has switched the animation, the bolt stops here: it neither moves nor hurts
    // while the burst plays.
    if (isRemoved() || sprite->get_currentAnim() != rt::String("move")) return;
    // From 0.15 the speed reaches about 0.27 after 60 updates.
    speed *= acc;  // per update, however long
    bool moved = move(speed * dt * std::cos(ang), speed * dt * std::sin(ang));
    // The hero is tested before the wall, so a bolt blocked right at the hero still hurts him. The
    // attacker passed to hurt is the bolt itself, not its owner.
    if (heroTestB(this)) {
        rt::Ref<FighterBase> hero = gameOf(this)->hero;
        hero->hurt(this, wstats);
        explode();
    } else if (!moved) {
        explode();
    }
}

void PlumBolt::remove() {
    fx = nullptr;
    Projectile::remove();
}

// Switching to "explode" is also the state change that update checks; the bolt is removed only
// when that animation ends.
void PlumBolt::explode() {
    Mob::sound(this, "sfxBank/mobs/cherrybolt_impact.wav");
    rt::Ref<PlumBolt> self(this);
    play(rt::String("explode"), opts(2, false, [self] {
             if (!self->isRemoved()) self->remove();
         }));
}

}  // namespace ent::z::projectiles
