/*
 * Runs the mushroom boss's attacks: a lobbed bomb that splits into four small ones, a burst that
 * hurts on the spot, and an energy stream flowing to an anchor in the level. The first three work
 * through their own update, with flags that stop a second explosion or a second hit. MushEnergy is
 * driven by a wait on the game's event instead: its construct finds the anchor, the end of the
 * spawn animation starts step, and step leaves a trail through addFx until the target is reached.
 */
#include "ent/z/projectiles/MushShots.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/z/Mob.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

QV_REFLECT(ent::z::projectiles::MushBomb, "ent.z.projectiles.MushBomb") {
    b.field("cpt", &MushBomb::cpt);
    b.field("ang", &MushBomb::ang);
    // Here "explode" is a flag and not a method: true once the bomb has burst.
    b.field("explode", &MushBomb::explode);
}
QV_REFLECT(ent::z::projectiles::MushBombSmall, "ent.z.projectiles.MushBombSmall") {
    b.field("cpt", &MushBombSmall::cpt);
    b.field("ang", &MushBombSmall::ang);
}
QV_REFLECT(ent::z::projectiles::MushBurst, "ent.z.projectiles.MushBurst") { b.field("hitted", &MushBurst::hitted); }
QV_REFLECT(ent::z::projectiles::MushEnergy, "ent.z.projectiles.MushEnergy") {
    b.field("ang", &MushEnergy::ang);
    b.field("acc", &MushEnergy::acc);
    b.field("atract", &MushEnergy::atract);
    b.field("x", &MushEnergy::x);
    b.field("y", &MushEnergy::y);
    b.field("tx", &MushEnergy::tx);
    b.field("ty", &MushEnergy::ty);
}

namespace mush_shots {
namespace {

ProjectileKind kindOf(ProjectileKind::Tag t) {
    ProjectileKind k;
    k.tag = t;
    return k;
}

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// Writes the same value to the three colour components; a sprite without a colour is left alone.
void setColor(Sprite& s, double v) {
    if (auto c = s.get_color()) c->x = c->y = c->z = v;
}

// Removes the entity at the end of its animation.
rt::Callback<void()> removeAtEnd(Entity* e) {
    // The counted reference keeps the entity alive until the callback has run.
    rt::Ref<Entity> self(e);
    return [self] { self->remove(); };
}

}  // namespace
}  // namespace mush_shots

namespace ms = mush_shots;

// ---- the spore bomb

void MushBomb::construct(const rt::Ref<Entity>& o, double x, double y, double a) {
    explode = false;
    // Must not be 0: update takes a height of exactly 0 as landed, so a bomb starting there would
    // never fly.
    cpt = 0.01;
    Projectile::construct(ms::kindOf(ProjectileKind::PMushBomb), o, x, y);
    ang = a;
    collideBounds->set(-0.1, -0.6, 0.1, -0.4);
    hitBounds->set(-0.1, -0.6, 0.1, -0.4);
    speed = 0.12 + hxd::Math::srand(1) * 0.04;
    sprite->set_z(std::sin(cpt));
    play(rt::String("move"));
    sprite->setShadow(10, 5);
    sprite->set_shadowY(-2);
}

// One clock drives both phases, at 0.1 per step. The height 2 * sin(cpt) peaks at 2 and falls
// below 0 once cpt passes pi, after about 32 steps. The bomb then lies still until cpt passes 10,
// some 68 steps later. This update does not test the hero.
void MushBomb::update(double dt) {
    Projectile::update(dt);
    if (isRemoved() || explode) return;
    if (sprite->get_z() != 0) {
        sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
        sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
        double z = 2 * std::sin(cpt);
        // Clamping to exactly 0 is what switches the next update to the ground branch.
        sprite->set_z(z < 0 ? 0 : z);
    } else {
        // The fuse: the animation keeps speeding up, so the flashes, bright on frames other than
        // 0, come faster and faster.
        sprite->set_currentSpeed(sprite->get_currentSpeed() + 0.04 * dt);
        ms::setColor(*sprite, int32_t(sprite->get_currentFrame()) != 0 ? 4 : 1);
        if (cpt > 10) {
            play(rt::String("explode"), ms::opts(2, false, ms::removeAtEnd(this)));
            ms::setColor(*sprite, 1);
            ms::sound(this, "sfxBank/mobs/mushboss_bomb.wav");
            // The small bombs leave along the diagonals, at 45, 135, 225 and 315 degrees, and
            // their owner is this bomb.
            rt::Ref<Entity> self(this);
            for (int i = 0; i < 4; i++)
                rt::create<MushBombSmall>(self, sprite->x, sprite->y, M_PI / 4 + i * M_PI / 2);
            // Stops update from here on, so the bomb bursts once while its last animation plays.
            explode = true;
            sprite->removeShadow();
        }
    }
    cpt += 0.1 * dt;
}

// ---- the small bombs

void MushBombSmall::construct(const rt::Ref<Entity>& o, double x, double y, double a) {
    cpt = 0.01;
    Projectile::construct(ms::kindOf(ProjectileKind::PMushBombMini), o, x, y);
    ang = a;
    collideBounds->set(-0.1, -0.6, 0.1, -0.4);
    hitBounds->set(-0.1, -0.6, 0.1, -0.4);
    speed = 0.15;
    play(rt::String("move"));
    sprite->setShadow(6, 5);
}

void MushBombSmall::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    // Here cpt grows by a full dt, so the limit is 120 steps, or 18 tiles at speed 0.15.
    if (heroTestA(this) || cpt > 120 || (game && game->level && game->level->fcollide(sprite->x, sprite->y, this))) {
        remove();
        return;
    }
    cpt += dt;
}

// ---- the ground burst

void MushBurst::construct(const rt::Ref<Entity>& o, double x, double y) {
    hitted = false;
    Projectile::construct(ms::kindOf(ProjectileKind::PMushBurst), o, x, y);
    collideBounds->set(-0.1, -0.6, 0.1, -0.4);
    hitBounds->set(-0.1, -0.6, 0.1, -0.4);
    play(rt::String("move"), ms::opts(1, false, ms::removeAtEnd(this)));
    ms::sound(this, "sfxBank/mobs/mushboss_burst.wav");
}

// The burst stays in place and can touch the hero for as long as its animation runs; the flag
// limits that to one hurt, with the owner as attacker.
void MushBurst::update(double dt) {
    Projectile::update(dt);
    if (isRemoved() || hitted || !game || !game->hero || game->hero->isRemoved()) return;
    if (game->hero->hit(this)) {
        game->hero->hurt(owner.get(), wstats);
        hitted = true;
    }
}

// ---- the energy

void MushEnergy::construct(const rt::Ref<Entity>& o, double x0, double y0, double a) {
    acc = 0.3;
    atract = 0;
    game = Game::inst.get();
    owner = o;
    ang = a;
    x = x0;
    y = y0;
    // Without the anchor there is nowhere to flow to: no spark and no flight.
    rt::Ref<map::Trigger> anchor;
    // The first matching trigger wins. Its position is then shifted by (0.5, 0.8) to give the
    // target.
    if (game && game->level)
        for (auto& t : game->level->triggers)
            if (t->is(Action::Anchor) && t->param(0).isString() && t->param(0).asString() == rt::String("magilith")) {
                anchor = t;
                break;
            }
    if (!anchor) return;
    flying = true;
    tx = anchor->x + 0.5;
    ty = anchor->y + 0.8;
    spawn_ = rt::create<Projectile>(ms::kindOf(ProjectileKind::PMushEnergy), owner, x, y);
    rt::Ref<MushEnergy> self(this);
    spawn_->play(rt::String("spawn"), ms::opts(2, false, [self] {
                     MushEnergy& e = *self;
                     e.t_ = 0;
                     e.prev_ = std::hypot(e.tx - e.x, e.ty - e.y);
                     // The flight runs on the game's event, and the captured reference keeps this
                     // object alive until step returns true.
                     if (e.game) e.game->event->waitUntil([self](double dt) { return self->step(dt); });
                     if (e.spawn_) e.spawn_->remove();
                 }));
}

// Adds two pushes: one along the launch angle, starting at 0.3 and fading, and a pull to the
// target, growing from 0 by 0.015 per step. With dt 1 the pull is the stronger after about 17
// steps, so the path curves round.
bool MushEnergy::step(double dt) {
    if (ended) return true;
    t_ += dt;
    double d = std::hypot(tx - x, ty - y);
    // The stream may first fly away from the target, so growing distance means nothing during the
    // first 60 steps. Later the pull is about 0.9 per step and can jump over the 0.1 radius; the
    // growing distance then shows that the target was passed.
    if (t_ > 60 && (d < 0.1 || d > prev_)) {
        if (game && game->scroll) game->scroll->shake(spawn_ ? rt::Ref<Entity>(spawn_) : owner, 1, 0.5);
        spawn_ = nullptr;
        ended = true;
        return true;
    }
    prev_ = d;
    double a = std::atan2(ty - y, tx - x);
    x += (atract * std::cos(a) + acc * std::cos(ang)) * dt;
    y += (atract * std::sin(a) + acc * std::sin(ang)) * dt;
    atract += 0.015 * dt;
    acc *= std::pow(0.99, dt);
    addFx(x, y);
    return false;
}

// Leaves one spark per step at the given point. Sparks do not move; the game's event fades them,
// and at 0.08 per step one lasts about 13 steps.
void MushEnergy::addFx(double px, double py) {
    auto p = rt::create<Projectile>(ms::kindOf(ProjectileKind::PMushEnergy), owner, px, py);
    p->sprite->setScale(0.7);
    p->sprite->set_isLevelOver(true);
    p->sprite->set_blendMode(Sprite::BlendMode::Add);
    p->play(rt::String("move"), ms::opts(1.5, false));
    sparks++;
    if (!game) return;
    rt::Ref<Projectile> spark = p;
    game->event->waitUntil([spark](double dt) {
        if (spark->isRemoved()) return true;
        spark->sprite->set_alpha(spark->sprite->get_alpha() - 0.08 * dt);
        if (spark->sprite->get_alpha() > 0) return false;
        // Faded out (long before its animation ends): gone.
        spark->remove();
        return true;
    });
}

}  // namespace ent::z::projectiles
