/*
 * Flies the plain shots of the scroller and ends each on its first hit or once it has left the
 * view. Each construct() lets the base build the sprite, then sets heading, boxes and 3D height;
 * each update() runs the entity step, moves, checks the limits and only then tests for hits. Two
 * of the shots share hitFighters(), while the third tests the hero alone. Damage is scaled by the
 * damageFactor entry in wstats, which has to be written before hurt() is called.
 */
#include "ent/s/projectiles/Bullets.h"

#include <cmath>
#include <numbers>
#include <string>

#include "ent/s/Hero.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h3d/Matrix.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Math.h"
#include "map/ShootLevel3d.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::projectiles::HeroWeapon, "ent.s.projectiles.HeroWeapon") {
    b.field("dmgCoeff", &ent::s::projectiles::HeroWeapon::dmgCoeff);
}
QV_REFLECT(ent::s::projectiles::SmallBullet, "ent.s.projectiles.SmallBullet") {
    b.field("ang", &ent::s::projectiles::SmallBullet::ang);
}
QV_REFLECT(ent::s::projectiles::BulletVovuz, "ent.s.projectiles.BulletVovuz") {}

namespace ent::s::projectiles {

namespace bullets {
namespace {

// Without a scroll the distance is 0, so the range limits do not end a bullet.
double camDist(Entity& e) {
    Game* g = e.game;
    if (!g || !g->scroll) return 0;
    return std::hypot(e.sprite->x - g->scroll->x, e.sprite->y - g->scroll->y);
}

}  // namespace
}  // namespace bullets

bool hitFighters(Projectile& p, bool hero, const std::function<void(FighterBase&)>& hurt) {
    Game* g = p.game;
    if (!g) return false;
    bool any = false;
    rt::Ref<Projectile> keep(&p);
    // A copy, as a hit may take fighters out of the game's list. The loop goes through all of it,
    // so one shot can strike several fighters in a frame; the callers remove the shot afterwards.
    auto list = g->fighters;
    for (auto& f : list) {
        if (!f || f->isRemoved()) continue;
        if (!hero && dynamic_cast<Hero*>(f.get())) continue;
        if (!f->hit(&p)) continue;
        any = true;
        int32_t life = f->life;
        hurt(*f);
        // A callback that declines to hurt leaves life as it was, so that case shows the shield
        // too.
        if (f->life == life) p.shieldFx();
    }
    return any;
}

// ---- the hero's shot

void HeroWeapon::construct(Entity* o, double x, double y, double angle, double coeff) {
    a = 0, dmgCoeff = 1, cpt = 0;
    Projectile::construct(bulletKind("futur/fx/bullet/bullet07[ALPHA].png"), o, x, y);
    play(rt::String("move"));
    dmgCoeff = coeff;
    collideBounds->set(-0.3, -0.1, 0.3, 0.1);
    hitBounds->set(-0.3, -0.1, 0.3, 0.1);
    if (is3D) {
        // An angle of 0 gives a = PI/2, and update() negates the sine, so the shot moves by (0,
        // -0.225) per frame, straight up the screen.
        a = angle + std::numbers::pi / 2;
        targetRotation = std::numbers::pi / 2 - angle;
        set_rotation(targetRotation);
        sprite->set_scaleX(2);
        sprite->set_z(o->sprite->get_z() + hxd::Math::srand(0.001));
    }
    Sfx::playIfPresent(rt::String("sfxBank/fight/slash_hero.wav"), this);
}

void HeroWeapon::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + std::cos(a) * 0.225 * dt);
    sprite->set_y(sprite->y + std::sin(a) * -0.225 * dt);
    Game* g = game;
    if (g && g->scroll && g->sfx && sprite->y < g->scroll->y - g->sfx->height / 32.0) {
        remove();
        return;
    }
    bool hit = hitFighters(*this, false, [this](FighterBase& f) {
        wstats->set(rt::String("damageFactor"), rt::Value(dmgCoeff));
        if (f.canPowerHit(rt::String("Hero"))) f.hurt(owner.get(), wstats);
    });
    if (hit) remove();
}

// ---- the monsters' bullet

SmallBullet::SmallBullet() = default;
SmallBullet::~SmallBullet() = default;

void SmallBullet::construct(Entity* o, int32_t variant, double x, double y, double heading, double sp) {
    cm = rt::create<h3d::shader::ColorMatrix>(nullptr);
    cpt = 0, ang = 0;
    std::string path = "futur/fx/bullet/bullet0" + std::to_string(variant) + "[ALPHA].png";
    Projectile::construct(bulletKind(path.c_str()), o, x, y);
    ang = heading;
    speed = sp;
    play(rt::String("move"));
    collideBounds->set(-0.1, -0.1, 0.1, 0.1);
    hitBounds->set(-0.1, -0.1, 0.1, 0.1);
    if (is3D) {
        targetRotation = std::numbers::pi / 2;
        set_rotation(targetRotation);
        sprite->setScale(0.5);
        sprite->set_z(o->sprite->get_z() + hxd::Math::srand(0.001));
    }
    level = game ? dynamic_cast<map::ShootLevel3d*>(game->level.get()) : nullptr;
    sprite->addShader(cm);
}

void SmallBullet::damageFactor(double f) {
    if (wstats) wstats->set(rt::String("damageFactor"), rt::Value(f));
}

void SmallBullet::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    // The stored level is compared before it is read, so a bullet that outlives its level does not
    // touch it. The green offset then swings between -0.3 and 0.5, repeating about every 12.6 of
    // the timer, in step for the bullets of that level.
    if (level && game && game->level.get() == level && cm->matrix)
        cm->matrix->_42 = std::abs(std::sin(level->timer * 0.25)) * 0.8 - 0.3;
    cpt += dt;
    // The age limit ends bullets too slow to get 20 units away from the scroll position.
    if (bullets::camDist(*this) > 20 || cpt > 600) {
        remove();
        return;
    }
    Game* g = game;
    if (!g || !g->hero) return;
    rt::Ref<FighterBase> hero = g->hero;
    // A hero that cannot be hit lets the bullet pass through and fly on.
    if (hero->canBeHit() && hero->hit(this)) {
        hero->hurt(owner.get(), wstats);
        remove();
    }
}

// ---- the Vovuz's ring bullet

void BulletVovuz::construct(Entity* o, double x, double y, double heading, double sp) {
    ang = 0;
    Projectile::construct(bulletKind("futur/fx/bullet/bullet01[ALPHA].png"), o, x, y);
    ang = heading;
    speed = sp;
    play(rt::String("move"));
    collideBounds->set(-0.1, -0.1, 0.1, 0.1);
    hitBounds->set(-0.1, -0.1, 0.1, 0.1);
    if (is3D) {
        targetRotation = heading;
        set_rotation(heading);
        sprite->setScale(0.7);
        // The height comes from the hero rather than the owner, so the bullet flies level with the
        // hero.
        double z = game && game->hero ? game->hero->sprite->get_z() : sprite->get_z();
        sprite->set_z(z + hxd::Math::srand(0.001));
    }
    if (!wstats) wstats = rt::create<rt::Anon>();
    wstats->set(rt::String("damageFactor"), rt::Value(3.0));
}

void BulletVovuz::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    if (bullets::camDist(*this) > 20) {
        remove();
        return;
    }
    bool hit = hitFighters(*this, true, [this](FighterBase& f) {
        if (!f.canPowerHit(rt::String("Hero"))) return;
        // Lowers the factor of 3 from construct() to 2 for the hero; it has to be written before
        // hurt() gets wstats.
        if (dynamic_cast<Hero*>(&f)) wstats->set(rt::String("damageFactor"), rt::Value(2.0));
        f.hurt(owner.get(), wstats);
    });
    if (hit) remove();
}

}  // namespace ent::s::projectiles
