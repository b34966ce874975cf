/*
 * Runs three shots that integrate their own fall: zAcc is lowered each step and height is checked
 * against the level's ground. A meteor climbs, hovers while it slides over its target, then drops;
 * on impact it either hurts the hero or, with canExplode off, leaves a ball. A resting ball hurts
 * the hero on touch, but hurtBy sends it flying and lets it wound its owner. The breath is thrown
 * along a vector, then spreads on the floor and burns until it fades. The small helpers in
 * `jabba_shots` serve all three.
 */
#include "ent/z/projectiles/JabbaShots.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/PackPictures.h"
#include "ent/fx/DeathShoot.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "rt/Reflect.h"

namespace ent::z::projectiles {

QV_REFLECT(ent::z::projectiles::JabbaMeteor, "ent.z.projectiles.JabbaMeteor") {
    b.field("zAcc", &JabbaMeteor::zAcc);
    b.field("ground", &JabbaMeteor::ground);
    b.field("wait", &JabbaMeteor::wait);
    b.field("sleep", &JabbaMeteor::sleep);
    b.field("tx", &JabbaMeteor::tx);
    b.field("ty", &JabbaMeteor::ty);
    b.field("canExplode", &JabbaMeteor::canExplode);
    b.method("explode", &JabbaMeteor::explode);
}
QV_REFLECT(ent::z::projectiles::JabbaBall, "ent.z.projectiles.JabbaBall") {
    b.field("ang", &JabbaBall::ang);
    b.field("ground", &JabbaBall::ground);
    b.field("heroShoot", &JabbaBall::heroShoot);
    b.field("clear", &JabbaBall::clear);
    b.method("hurtBy", &JabbaBall::hurtBy);
    b.method("explode", &JabbaBall::explode);
}
QV_REFLECT(ent::z::projectiles::JabbaBreathe, "ent.z.projectiles.JabbaBreathe") {
    b.field("onGround", &JabbaBreathe::onGround);
    b.field("clear", &JabbaBreathe::clear);
    b.method("spread", &JabbaBreathe::spread);
}

namespace jabba_shots {
namespace {

// The entity's own game comes first, with the global instance as fallback.
Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

double groundAt(Entity* e, double x, double y) {
    Game* g = gameOf(e);
    return g && g->level ? g->level->getHeight(x, y, e->sprite->get_z()) : 0.0;
}

// True only when a game and a living hero exist, which is why callers use g->hero afterwards
// without testing it.
bool heroHit(Projectile* p) {
    Game* g = gameOf(p);
    return g && g->hero && !g->hero->isRemoved() && g->hero->hit(p);
}

void scaleAll(Sprite& s, double v) {
    s.set_scaleX(v);
    s.set_scaleY(v);
    if (auto* s3 = dynamic_cast<Sprite3d*>(&s)) s3->set_scaleZ(v);
}

// The fall's pull: a fixed amount for long steps, proportional otherwise.
double pull(double dt, double big, double perStep) { return dt > 2 ? big : perStep * dt; }

}  // namespace
}  // namespace jabba_shots

// ---- the meteor

void JabbaMeteor::construct(const rt::Ref<Entity>& o, std::optional<double> sl, double x, double y, double ttx, double tty) {
    canExplode = true;
    ray = 1;
    goUp = true;
    ground = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PJabbaBall;
    Projectile::construct(k, o, x, y);
    collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hitBounds->set(-0.2, -0.2, 0.2, 0.2);
    tx = ttx;
    ty = tty;
    // At dt 1 this climbs for about 33 steps and 9.7 units before zAcc turns negative and goUp
    // ends.
    zAcc = 0.6;
    speed = 0.2 + hxd::Math::random() * 0.45;
    wait = 30;
    sleep = sl ? *sl : hxd::Math::random() * 80;
    // The mark on the ground where it will fall, shown a while before and growing to its reach.
    rt::Ref<JabbaMeteor> self(this);
    // Steps over 60: for sleep 40 the mark appears after 55 steps, while the drop starts after 30
    // + 40 = 70, so the hero gets about 15 steps of warning.
    event->wait((wait * 0.5 + sleep) / 60, [self] {
        JabbaMeteor& m = *self;
        // The wait may come due after the meteor has gone; a mark made then would have nobody to
        // remove it.
        if (m.isRemoved()) return;
        auto z = rt::create<Sprite3d>(ent::fx::modelKind("futur/fx/shadowImpact/Model.FBX"));
        if (auto tex = packTexture("futur/fx/shadowImpact/circle[ALPHA].png"))
            for (auto* mesh : z->getMeshes())
                if (mesh->material) mesh->material->set_texture(tex);
        z->set_x(m.tx);
        z->set_y(m.ty);
        z->set_z(jabba_shots::groundAt(&m, m.tx, m.ty) + 0.01);
        jabba_shots::scaleAll(*z, 0);
        z->set_blendMode(Sprite::BlendMode::Alpha);
        z->set_alpha(0.7);
        m.zone = z;
        m.event->waitUntil([self](double dt) {
            JabbaMeteor& m = *self;
            if (!m.zone) return true;
            double v = m.zone->get_scaleX() + 0.05 * dt;
            jabba_shots::scaleAll(*m.zone, v);
            // Growth ends at scale 1.5, about 30 steps at 0.05 each; the blast itself reaches
            // `ray`, which is 1.
            return v > m.ray + 0.5;
        });
    });
    if (auto* m = dynamic_cast<Mob*>(o.get()); m && m->state.kind == MobState::Attack)
        Sfx::playIfPresent(rt::String("sfxBank/mobs/jabba_meteor_launch.ogg"), this);
}

void JabbaMeteor::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    wait -= dt;
    auto& s = *sprite;
    // Height changes while rising and again once sleep has run out; in between the meteor hangs at
    // its peak. The pull is capped from dt 2 on, where 0.018 * 2 = 0.036, so a long frame cannot
    // add more.
    if (goUp || sleep < 0) {
        zAcc = std::max(zAcc - jabba_shots::pull(dt, 0.036, 0.018), -0.7);
        goUp = zAcc > 0;
        s.set_z(std::max(jabba_shots::groundAt(this, s.x, s.y), s.get_z() + zAcc * dt));
    }
    if (wait > 0) return;
    sleep -= dt;
    if (ground) {
        explode();
        return;
    }
    // Each step covers a share of the distance left, so the meteor nears its target quickly while
    // still high and then falls almost straight down.
    s.x += (tx - s.x) * speed * dt;
    s.y += (ty - s.y) * speed * dt;
    ground = s.get_z() <= jabba_shots::groundAt(this, s.x, s.y);
}

// With canExplode off the impact itself hurts nobody: the ball left behind, with the same owner,
// becomes the danger and can be struck back. The mark goes first, and remove comes last because
// the effects above it still use the sprite.
void JabbaMeteor::explode() {
    if (zone) zone->remove();
    zone = nullptr;
    Game* g = jabba_shots::gameOf(this);
    if (canExplode) {
        sprite->set_z(sprite->get_z() + 0.5);
        rt::create<ent::fx::DeathShoot>(this);
        if (g && g->hero && !g->hero->isRemoved() && getDistTo(g->hero.get()) < ray && g->hero->canBeHit()) {
            rt::Ref<FighterBase> hero = g->hero;
            hero->hurt(this, wstats);
        }
    } else {
        rt::create<JabbaBall>(owner, sprite->x, sprite->y);
    }
    if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(this), 0.08, 0.15);
    Sfx::playIfPresent(rt::String("sfxBank/mobs/cataboss_bolt_impact.wav"), this);
    remove();
}

void JabbaMeteor::remove() {
    if (zone) zone->remove();
    // Besides dropping the mark, null is what ends the growth wait started in construct.
    zone = nullptr;
    Projectile::remove();
}

// ---- the ball

void JabbaBall::construct(const rt::Ref<Entity>& o, double x, double y) {
    clear = 60;
    heroShoot = false;
    ground = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PJabbaBall;
    Projectile::construct(k, o, x, y);
    collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hitBounds->set(-0.2, -0.2, 0.2, 0.2);
    speed = 0.02;
    ang = 0;
}

void JabbaBall::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    auto& s = *sprite;
    zAcc = std::max(zAcc - jabba_shots::pull(dt, 0.03, 0.015), -0.7);
    wait -= dt;
    s.set_z(std::max(jabba_shots::groundAt(this, s.x, s.y), s.get_z() + zAcc * dt));
    // Once struck, the ball is tested against its owner on each update, before the resting branch,
    // so it can wound him in the air or on the floor.
    if (heroShoot) {
        auto* boss = dynamic_cast<FighterBase*>(owner.get());
        if (boss && !boss->isRemoved() && boss->hit(nullptr, s.x, s.y)) {
            rt::Ref<FighterBase> keep(boss);
            keep->hurt(this, wstats);
            explode();
            return;
        }
    }
    // The hero is tested only while the ball lies still or waits, so one he has just sent off does
    // not hurt him as it leaves.
    if (ground || wait > 0) {
        if (jabba_shots::heroHit(this)) {
            Game* g = jabba_shots::gameOf(this);
            rt::Ref<FighterBase> hero = g->hero;
            hero->hurt(owner.get(), wstats);
            explode();
            return;
        }
        Game* g = jabba_shots::gameOf(this);
        auto* l3 = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr;
        // The level's water level counts from the floor of its cell: a ball sinks only in a water
        // cell, below that cell's surface; on dry ground it stays.
        if (l3 && l3->isWater(s.x, s.y) && s.get_z() < jabba_shots::groundAt(this, s.x, s.y) + l3->getWaterLevel()) {
            clear -= dt;
            if (clear < 0) remove();
        }
        return;
    }
    double px = s.x + speed * std::cos(ang) * dt, py = s.y + speed * std::sin(ang) * dt;
    double h = jabba_shots::groundAt(this, px, py);
    // Ground more than 0.1 above the ball blocks it. With speed 0 the next update tests the spot
    // it is on, so it drops and lands there.
    if (h > s.get_z() + 0.1) {
        speed = 0;  // a step stops it
        return;
    }
    s.x = px;
    s.y = py;
    // A ball struck at speed 1 on level ground lands after about 26 steps, some 14.7 units away.
    speed *= std::pow(0.95, dt);
    ground = s.get_z() <= h;
}

void JabbaBall::hurtBy(const rt::Ref<Entity>& attacker) {
    // Away from the attacker; without one the previous angle is kept.
    if (attacker) ang = getAngTo(attacker.get()) + M_PI;
    if (owner && !owner->isRemoved()) {
        double toBoss = getAngTo(owner.get());
        // The remainder brings the difference into -π to π, so headings either side of a full turn
        // compare rightly: 6.2 against 0.1 gives about -0.18, not 6.1, and the ball homes. The aim
        // is taken once, here, and does not follow the owner later.
        double d = std::remainder(ang - toBoss, 2 * M_PI);
        // Sent roughly towards the boss (within 54 degrees), it homes on him.
        if (std::abs(d) <= 0.9424777960769379) ang = toBoss;
    }
    zAcc = 0.2;
    speed = 1;
    // Must be cleared, or update would keep treating the ball as resting and never move it.
    ground = false;
    heroShoot = true;
}

void JabbaBall::explode() {
    sprite->set_z(sprite->get_z() + 0.5);
    rt::create<ent::fx::DeathShoot>(this);
    remove();
}

// ---- the breath

void JabbaBreathe::construct(const rt::Ref<h3d::Vector>& v, const rt::Ref<Entity>& o, double x, double y, double z) {
    clear = 200 + int32_t(hxd::Math::random() * 30);
    onGround = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PJabbaBreathe;
    Projectile::construct(k, o, x, y);
    vect = v;
    sprite->set_z(z);
    collideBounds->set(-0.1, -0.1, 0.1, 0.1);
    hitBounds->set(-0.1, -0.1, 0.1, 0.1);
    zAcc = 0.05;
    speed = 0.15 + hxd::Math::random() * 0.2;
    max = 4 + hxd::Math::srand(1);
    // sc is the growth still to come, so the first scale is 1.2 whatever max was drawn, between 3
    // and 5.
    sc = max - 1.2;
    jabba_shots::scaleAll(*sprite, max - sc);
}

void JabbaBreathe::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    auto& s = *sprite;
    if (onGround) {
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) s3->obj->setRotate(-M_PI / 2, 0, targetRotation);
        spread(dt);
    } else {
        double h = jabba_shots::groundAt(this, s.x, s.y);
        // The breath settles 0.05 above the ground, takes a random heading and from then on only
        // spreads.
        if (h + 0.05 > s.get_z()) {
            s.set_z(h + 0.05);
            speed = 0;
            zAcc = 0;
            onGround = true;
            targetRotation = hxd::Math::srand(M_PI);
            return;
        }
        zAcc = std::max(zAcc - jabba_shots::pull(dt, 0.01, 0.005), -0.7);
        s.set_z(s.get_z() + zAcc * dt);
        // Without a vector the breath simply falls.
        if (vect) {
            s.x += speed * vect->x * dt;
            s.y += speed * vect->y * dt;
            s.set_z(s.get_z() + speed * vect->z * dt);
        }
        speed *= std::pow(0.97, dt);
    }
    if (jabba_shots::heroHit(this)) {
        // The breath burns without pushing.
        if (!wstats) wstats = rt::create<rt::Anon>();
        wstats->set(rt::String("pushback"), rt::Value(0.0));
        Game* g = jabba_shots::gameOf(this);
        rt::Ref<FighterBase> hero = g->hero;
        hero->hurt(owner.get(), wstats);
    }
    clear -= dt;
    // The hero test above still runs during the fade, so a fading patch burns until it is removed,
    // about 34 steps from full alpha.
    if (clear < 0) {
        s.set_alpha(s.get_alpha() - 0.03 * dt);
        if (s.get_alpha() <= 0) remove();
    }
}

void JabbaBreathe::spread(double dt) {
    if (sc < 0.01) return;
    jabba_shots::scaleAll(*sprite, max - sc);
    // The remainder halves about every 17 steps: with max 4 the scale goes from 1.2 to about 2.6,
    // then slows towards 4 and stops changing once sc is under 0.01.
    sc *= std::pow(0.96, dt);
}

}  // namespace ent::z::projectiles
