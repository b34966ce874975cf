/*
 * Drives the monsters' projectiles: rocks that roll and bounce, shots that fly straight, blobs
 * that fall, an arcing bolt with a spark trail and a bolt that can home in. A construct fixes
 * heading, speed and boxes, and update then moves the shot, ends it on solid ground or old age,
 * and tests the hero. The shared helpers do the collision test, the hit test, the damage and the
 * closing burst. Most counters named cpt measure age, but some grow by 1.5 per step, so their
 * limits are not plain step counts. A shot that plays "explode" must stop moving and hurting until
 * the animation's end callback disposes of it.
 */
#include "ent/p/projectiles/MonsterShots.h"

#include <algorithm>
#include <cmath>

#include "ent/HeroApi.h"
#include "ent/fx/Explode.h"
#include "ent/fx/LavaSplash.h"
#include "ent/p/objects/Lift.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p::projectiles {

QV_REFLECT(ent::p::projectiles::RollingRock, "ent.p.projectiles.RollingRock") {
    b.field("cpt", &RollingRock::cpt);
    b.field("zAcc", &RollingRock::zAcc);
}
QV_REFLECT(ent::p::projectiles::Rock, "ent.p.projectiles.Rock") {}
QV_REFLECT(ent::p::projectiles::BigRock, "ent.p.projectiles.BigRock") { b.field("lifetime", &BigRock::lifetime); }
QV_REFLECT(ent::p::projectiles::CloportePike, "ent.p.projectiles.CloportePike") {}
QV_REFLECT(ent::p::projectiles::EggBolt, "ent.p.projectiles.EggBolt") {}
QV_REFLECT(ent::p::projectiles::ShellBolt, "ent.p.projectiles.ShellBolt") {}
QV_REFLECT(ent::p::projectiles::RockBullet, "ent.p.projectiles.RockBullet") {}
QV_REFLECT(ent::p::projectiles::PustuleBolt, "ent.p.projectiles.PustuleBolt") {}
QV_REFLECT(ent::p::projectiles::EyeBatBolt, "ent.p.projectiles.EyeBatBolt") { b.field("pow", &EyeBatBolt::pow); }
QV_REFLECT(ent::p::projectiles::CherryBolt, "ent.p.projectiles.CherryBolt") {}

namespace monster_shots {
namespace {

using hxd::Math;

double rnd(double lo, double hi) { return lo + Math::random() * (hi - lo); }

// Checks the sprite's point alone, by collide when plain and by fcollide otherwise. Without a
// level nothing is solid, and a shot ends by its age limit.
bool solid(Entity& e, bool plain) {
    if (!e.game || !e.game->level) return false;
    auto& l = *e.game->level;
    return plain ? l.collide(e.sprite->x, e.sprite->y) : l.fcollide(e.sprite->x, e.sprite->y);
}

// The hero's hit test against the projectile's box, or at its point.
bool hitsHero(Entity& p, bool atPoint) {
    Game* g = p.game;
    if (!g || !g->hero || g->hero->isRemoved() || !g->hero->canBeHit()) return false;
    return atPoint ? g->hero->hit(nullptr, p.sprite->x, p.sprite->y) : g->hero->hit(&p);
}

// Needs a true hitsHero just before, which guarantees game and hero. Without wstats the default
// weapon is used.
void hurtHero(Projectile& p) {
    rt::Ref<FighterBase> hero = p.game->hero;
    hero->hurt(&p, p.wstats ? p.wstats : Entity::defaultWeapon(0));
}

// Moves without any collision check, so callers test solid afterwards.
void straight(Entity& e, double ang, double v, double dt) {
    e.sprite->set_x(e.sprite->x + std::cos(ang) * v * dt);
    e.sprite->set_y(e.sprite->y + std::sin(ang) * v * dt);
}

bool exploding(Entity& e) { return e.sprite->get_currentAnim() == rt::String("explode"); }

// Plays "explode" once at speed 2 (removal at its end), the impact sound and the pixel burst.
void burstOf(Projectile& p, const char* sound, std::optional<double> density, rt::Callback<void()> onEnd = nullptr) {
    rt::Ref<Projectile> self(&p);
    Sprite::PlayOptions o;
    o.speed = 2;
    o.loop = false;
    // A callback passed in replaces the removal, so that caller must see to the removal itself, as
    // EyeBatBolt does through its kill flag.
    o.onEnd = onEnd ? onEnd : rt::Callback<void()>([self] { self->remove(); });
    p.play(rt::String("explode"), o);
    if (sound) Sfx::playIfPresent(rt::String(sound), &p);
    if (density) rt::create<ent::fx::Explode>(&p, std::nullopt, std::nullopt, nullptr, *density);
}

void centred(Entity& e, double r) {
    e.collideBounds->set(-r, -r, r, r);
    e.hitBounds->set(-r, -r, r, r);
}

RestrictTime eraOf() { return Entity::era(); }

}  // namespace
}  // namespace monster_shots
using namespace monster_shots;

// ---------------------------------------------------------------- rolling rocks

void RollingRock::construct(ProjectileKind::Tag k, Entity* o, double x, double y) {
    cpt = 0;
    zAcc = 0;
    Projectile::construct(k, o, x, y);
}

// Direction 6 is right and 4 is left; the rocks use no others.
bool RollingRock::facingRight() const { return sprite->dir == 6; }

void RollingRock::updateZ(double dt) {
    // Gravity, with the fall speed capped at 0.7; a negative zAcc means rising.
    zAcc = std::min(zAcc + 0.018 * dt, 0.7);
    // A blocked fall bounces back with 38% of its speed: 0.5 becomes -0.19. At 0.05 or less, or
    // when blocked while rising, the speed becomes exactly 0, and update reads that 0 as being at
    // rest.
    if (!move(0, zAcc * dt)) zAcc = zAcc > 0.05 ? zAcc * -0.38 : 0;
}

void RollingRock::kill() {
    rt::Ref<map::Trigger> lava;
    if (game && game->level)
        for (auto& t : game->level->triggers)
            if (t->is(Action::Lava) && t->hit(sprite->x, sprite->y)) {
                // The first lava trigger at the rock's point is enough. The splash takes its
                // height from the trigger, not from the rock.
                lava = t;
                break;
            }
    if (lava)
        rt::create<ent::fx::LavaSplash>(this, sprite->x, double(lava->y));
    else
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.35);
    // Comes last because both effects are created from this rock.
    remove();
}

void RollingRock::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    updateZ(dt);
    // Stays 1 until cpt passes fadeAfter, then loses 0.05 per unit: with fadeAfter 300, a cpt of
    // 310 gives 0.5. The same value scales the rolling speed, so a fading rock also slows down.
    double alpha = 1 - std::max((cpt - fadeAfter) * 0.05, 0.0);
    double dir = facingRight() ? 1 : -1;
    sprite->set_x(sprite->x + dir * alpha * 0.15 * dt);
    sprite->set_alpha(alpha);
    // Only a resting rock counts towards its fade.
    if (zAcc == 0) cpt += 1.5 * dt;
    if (alpha < 0) return remove();
    if (game && game->level) {
        int32_t cx = rt::clampToInt(std::trunc(sprite->x)), cy = rt::clampToInt(std::trunc(sprite->y));
        // The depth inside the cell decides, not mere contact. At y = 12.6 the depth is 0.6, which
        // kills a BigRock (limit 0.5) but not yet a Rock (limit 0.8).
        if (game->level->getCollideKind(cx, cy) == map::CollideKind::Kill && sprite->y - cy > killDepth)
            return kill();
    }
    // A hit neither stops nor uses up the rock, but on that step the wall check is skipped.
    if (hitsHero(*this, false)) {
        hurtHero(*this);
    } else if (game && game->level) {
        auto& l = *game->level;
        // Turns round when the ground point just above its base is solid, or the point half a tile
        // up and `ahead` tiles in front.
        if (l.collide(sprite->x, sprite->y - 0.1) || l.collide(sprite->x + dir * ahead, sprite->y - 0.5))
            sprite->set_dir(facingRight() ? 4 : 6);
    }
    // Skipped for a rock that is already gone, so that afterRoll can't kill it again.
    if (!isRemoved()) afterRoll();
}

void Rock::construct(Entity* o, double x, double y) {
    RollingRock::construct(ProjectileKind::PRock, o, x, y);
    // fadeAfter counts cpt, which grows by 1.5 per resting step, so 300 means about 200 steps at
    // rest.
    fadeAfter = 300, killDepth = 0.8, ahead = 0.3;
    collideBounds->set(-0.3, -0.7, 0.3, -0.1);
    hitBounds->set(-0.3, -0.7, 0.3, -0.1);
    // Rolls towards the hero, or to the left when there is none.
    bool right = game && game->hero && sprite->x < game->hero->sprite->x;
    sprite->set_dir(right ? 6 : 4);
    // A small hop at the start: gravity uses up 0.2 in about 11 steps.
    zAcc = -0.2;
    Sprite::PlayOptions opt;
    opt.speed = 1.8;
    play(rt::String("move"), opt);
}

void BigRock::construct(Entity* o, int32_t life, double x, double y) {
    RollingRock::construct(ProjectileKind::PBigRock, o, x, y);
    lifetime = life;
    fadeAfter = life, killDepth = 0.5, ahead = 0.5;
    initBounds(0.6, 0.6, 1, 0.8);
    // Rolls away from its owner; without one it goes left.
    bool right = o && o->sprite && o->sprite->x < x;
    sprite->set_dir(right ? 6 : 4);
    zAcc = -0.26;
    Sprite::PlayOptions opt;
    opt.speed = 1.6;
    play(rt::String("move"), opt);
}

bool BigRock::onLift(double x, double y) {
    if (!game) return false;
    // Looks through all entities at each call. Lifts already removed may still be in the list and
    // are passed over.
    for (auto& e : game->entities)
        if (auto* l = dynamic_cast<objects::Lift*>(e.get()); l && !l->isRemoved() && l->hit(nullptr, x, y)) return true;
    return false;
}

void BigRock::afterRoll() {
    if (!game || !game->level) return;
    auto& b = *collideBounds;
    double x = sprite->x, y = sprite->y;
    // Crushed between lift and ceiling: a lift lies just under one of the lower corners while one
    // of the upper corners is in solid ground.
    if ((onLift(x + b.xMin, y + 0.1) || onLift(x + b.xMax, y + 0.1)) &&
        (game->level->collide(x + b.xMin, y + b.yMin) || game->level->collide(x + b.xMax, y + b.yMin)))
        kill();
}

// ---------------------------------------------------------------- straight shots

void CloportePike::construct(Entity* o, double x, double y, double angle) {
    cpt = 0;
    Projectile::construct(ProjectileKind::PCloportePike, o, x, y);
    centred(*this, 0.25);
    set_rotation(angle);
    // The sprite's rotation is also the flight heading that update reads, so changing it would
    // steer the pike.
    sprite->set_rotation(angle);
    speed = 0.3;
    Sprite::PlayOptions opt;
    opt.speed = 2;
    play(rt::String("move"), opt);
    sprite->set_visible(false);
    rt::Ref<CloportePike> self(this);
    // Hidden for the first moment of flight; the wait holds a reference to the pike.
    event->wait(0.08, [self] { self->sprite->set_visible(true); });
}

void CloportePike::update(double dt) {
    Entity::update(dt);
    // While the burst plays, the pike neither moves nor hurts, so it strikes only once.
    if (isRemoved() || exploding(*this)) return;
    straight(*this, sprite->rotation, speed, dt);
    // At speed 0.3, 180 steps are 54 tiles.
    if (solid(*this, true) || cpt > 180) {
        // Off screen it ends without a burst.
        if (intoScreen())
            burstOf(*this, "sfxBank/mobs/cloporte_impact.ogg", 0.1);
        else
            remove();
        return;
    }
    if (hitsHero(*this, false)) {
        hurtHero(*this);
        burstOf(*this, "sfxBank/mobs/cloporte_impact.ogg", 0.1);
    }
    cpt += dt;
}

void EggBolt::construct(Entity* o, double x, double y, double angle) {
    cpt = 0;
    ang = angle;
    Projectile::construct(ProjectileKind::PEggBolt, o, x, y);
    centred(*this, 0.1);
    sprite->set_rotation(angle);
    speed = 0.25;
    // With v = 0.5 and dt = 1 this moves the bolt half a tile forwards from its starting point.
    straight(*this, angle, 0.5, 1);
    sprite->set_visible(false);
}

void EggBolt::update(double dt) {
    cpt += 1.5 * dt;
    straight(*this, ang, speed, dt);
    // cpt grows by 1.5 per step, so at dt = 1 the bolt shows from the fourth step (1.5, 3, 4.5,
    // 6).
    if (cpt > 5) sprite->set_visible(true);
    // Solid ground is tested before the hero, so a bolt that enters a wall hurts nobody on that
    // step.
    if (cpt > 200 || solid(*this, false)) return remove();
    if (hitsHero(*this, false)) {
        hurtHero(*this);
        remove();
    }
}

void ShellBolt::construct(Entity* o, double x, double y, double angle) {
    cpt = 0;
    // Only the flight is scattered by up to 0.1 radians; the sprite keeps the angle it was given.
    ang = angle + rnd(-0.1, 0.1);
    Projectile::construct(ProjectileKind::PShellBolt, o, x, y);
    centred(*this, 0.1);
    sprite->set_rotation(angle);
    speed = 0.15 + Math::random() * 0.07;
}

void ShellBolt::update(double dt) {
    Entity::update(dt);
    if (isRemoved() || exploding(*this)) return;
    cpt += 1.5 * dt;
    straight(*this, ang, speed, dt);
    // A limit of 480 at 1.5 per step is about 320 steps.
    if (cpt > 480 || solid(*this, false)) {
        if (intoScreen())
            burstOf(*this, "sfxBank/mobs/shellbolt_explode.wav", 0.1);
        else
            remove();
        return;
    }
    if (hitsHero(*this, false)) {
        hurtHero(*this);
        burstOf(*this, "sfxBank/mobs/shellbolt_explode.wav", 0.1);
    }
}

void RockBullet::construct(Entity* o, double x, double y) {
    cpt = 0;
    Projectile::construct(ProjectileKind::PRockBullet, o, x, y);
    centred(*this, 0.2);
    Sfx::playIfPresent(rt::String("sfxBank/mobs/totem_fire.ogg"), this);
    RestrictTime e = eraOf();
    speed = e == RestrictTime::Past ? 0.14 : e == RestrictTime::Present ? 0.18 : 0.21;
    Entity* h = game && game->hero ? game->hero.get() : nullptr;
    // Aims once, half a tile above the hero's position, with up to 0.25 radians of scatter; it
    // doesn't steer later. Without a hero it flies to the right.
    ang = (h ? getAngTo(nullptr, h->sprite->x, h->sprite->y - 0.5) : 0) + rnd(-0.25, 0.25);
    play(rt::String("move"));
    sprite->set_isLevelOver(true);
}

void RockBullet::update(double dt) {
    // cpt is also the phase of the pulse: both components swing between 0.5 and 2.5.
    if (auto c = sprite->get_color()) c->x = c->y = std::sin(cpt) + 1.5;
    cpt += 1.5 * dt;
    straight(*this, ang, speed, dt);
    if (cpt > 200 || solid(*this, false)) return remove();
    if (hitsHero(*this, true)) {
        hurtHero(*this);
        remove();
    }
}

// ---------------------------------------------------------------- pustule blobs

void PustuleBolt::construct(Entity* o, std::optional<int32_t> sz, double x, double y) {
    size = sz.value_or(0);
    dy = cpt = 0;
    // Centred on straight up and spread by 126 degrees to either side, so some blobs start below
    // the horizontal.
    ang = rnd(-0.7 * M_PI, 0.7 * M_PI) - M_PI / 2;
    Projectile::construct(ProjectileKind::PPustuleBolt, o, x, y);
    centred(*this, 0.2);
    oldx = x, oldy = y;
    sprite->set_isLevelOver(true);
    // The smaller of two random numbers favours slow blobs; the speed lies between 0.12 and 0.27.
    speed = std::min(Math::random() * 0.15, Math::random() * 0.15) + 0.12;
    Sprite::PlayOptions opt;
    opt.speed = 2;
    play(rt::String(size == 0 ? "move" : size == 1 ? "move2" : "move3"), opt);
}

void PustuleBolt::update(double dt) {
    sprite->set_x(sprite->x + std::cos(ang) * speed * dt);
    sprite->set_y(sprite->y + (dy + std::sin(ang) * speed) * dt);
    // dy gathers the fall speed apart from the launch velocity, which stays constant.
    dy += 0.01 * dt;
    if (solid(*this, false)) {
        // Back to its last free place, then the burst.
        sprite->set_x(oldx);
        sprite->set_y(oldy);
        return explode();
    }
    if (cpt > 200) return explode();
    // Only the smallest blobs hurt.
    if (size == 0 && hitsHero(*this, true)) {
        hurtHero(*this);
        return remove();
    }
    cpt += dt;
    // Stored only after the solid test has passed, so the saved place is one the blob could
    // occupy.
    oldx = sprite->x, oldy = sprite->y;
}

// Removes the blob at once and plays no "explode" animation, which is why update needs no check
// for one.
void PustuleBolt::explode() {
    Sfx::playIfPresent(rt::String("sfxBank/mobs/pustule_impact.wav"), this);
    sprite->set_currentFrame(0);
    rt::create<ent::fx::Explode>(this, 6, 6, nullptr, 0.8);
    remove();
}

// ---------------------------------------------------------------- eye-bat bolt

void EyeBatBolt::construct(Entity* o, std::optional<bool> gravity, double x, double y) {
    kill = false;
    hasGravity = gravity.value_or(true);
    t = 0;
    sp = 0.05;
    Projectile::construct(ProjectileKind::PEyeBatBolt, o, x, y);
    centred(*this, 0.25);
    // The sign gives the direction when there is no gravity: a positive scale flies left. The
    // sparks drift the opposite way.
    scale = o && o->sprite ? o->sprite->get_scaleX() : 1;
    speed = eraOf() == RestrictTime::Past ? 0.32 : 0.16;
    play(rt::String("move"));
    // Without this batch no sparks are made, so parts stays empty and a finished bolt goes on the
    // next step.
    if (!is3D && game && game->level && game->level->root2d) {
        tile = hxd::Res::load(rt::String("platform/present/fx/eyebatBolt.png"))->toTile().as<h2d::Tile>()->sub(21, 5, 3, 6);
        s = rt::create<h2d::SpriteBatch>(tile);
        game->level->root2d->addChildAt(s, Const::LAYER_HERO);
    }
    ox = x, oy = y;
    Entity* h = game && game->hero ? game->hero.get() : nullptr;
    tx = h ? h->sprite->x : x;
    ty = h ? h->sprite->y - 1 : y;
    // Launches upwards at 27 degrees from the horizontal, on the side of the target. calcPow reads
    // this angle, so it must be set first.
    a = tx > x ? 0.15 * M_PI : 0.85 * M_PI;
    pow = calcPow(tx - x, ty - y);
}

// Finds by halving the squared launch speed p whose arc passes through the target. For dx = 6, dy
// = 0 to the right, p runs 50, 25, 12.5, 18.75, 15.6, 14.1 and stops at about 14.8.
double EyeBatBolt::calcPow(double dx, double dy) const {
    auto miss = [&](double p) {
        double c = std::cos(a);
        // Height of the arc above the target at distance dx. Negative means it passes below, so p
        // must grow. It follows from the flight in update, where the drop is t * t; both must
        // change together.
        return std::tan(a) * dx - dx * dx / (p * c * c) + dy;
    };
    double p = 50, lo = 0, hi = 100;
    double e = miss(p);
    for (int i = 0; i < 101 && std::abs(e) > 0.1; i++) {
        if (e < 0)
            lo = p;
        else
            hi = p;
        p = (lo + hi) / 2;
        e = miss(p);
    }
    // A target out of reach drives p towards 100, and the cap then gives 40.
    return std::min(p, 40.0);
}

void EyeBatBolt::burst(double density) {
    rt::Ref<EyeBatBolt> self(this);
    burstOf(*this, "sfxBank/mobs/eyebat_explode.wav", density, [self] {
        self->sprite->set_alpha(0);
        // Marks the bolt as finished instead of removing it, so the sparks can burn out.
        self->kill = true;
    });
}

void EyeBatBolt::update(double dt) {
    Entity::update(dt);
    if (isRemoved()) return;
    // Runs before the checks below, so sparks go on moving during the burst and after it.
    updateParts(dt);
    if (kill) {
        // Removed once the last spark has faded.
        if (parts.empty()) remove();
        return;
    }
    // t grows by sp * dt, so this is 120 steps of flight. The fade takes 20 more, in which the
    // bolt still flies and can hurt.
    if (t > sp * 120) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() <= 0) {
            kill = true;
            return;
        }
    }
    if (exploding(*this)) return;
    // The position uses the time before this step, so the first step places the bolt exactly at
    // its start.
    double t0 = t;
    t += sp * dt;
    if (hasGravity) {
        double r = std::sqrt(pow);
        // Placed on the arc from the start point rather than moved step by step, so no error
        // builds up. With pow 14.84 it covers 6 tiles sideways in about 35 steps.
        sprite->set_x(ox + r * std::cos(a) * t0);
        sprite->set_y(oy - (r * std::sin(a) * t0 - t0 * t0));
    } else {
        sprite->set_x(sprite->x - speed * scale * dt);
    }
    if (solid(*this, true))
        burst(0.15);
    else if (hitsHero(*this, false)) {
        hurtHero(*this);
        burst(0.1);
    }
}

void EyeBatBolt::updateParts(double dt) {
    if (!s || !tile) return;
    // Sparks are placed in pixels while the bolt moves in tiles; c converts, with 16 when there is
    // no level.
    double c = game && game->level ? game->level->cellSize : 16;
    // About 0.99 * dt sparks per step, and none once the bolt is finished, or parts would never
    // empty.
    if (!kill && game && Math::random() / (game->dt > 0 ? game->dt : 1) < 0.99) {
        double th = 2 * M_PI * Math::random(), rho = 0.2 * Math::random();
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        int py = int(Math::random() * tile->height), px = int(Math::random() * tile->width);
        auto el = s->alloc(tile->sub(px, py, 1, 1));
        el->x = (sprite->x + rho * std::cos(th)) * c;
        el->y = (sprite->y - sprite->get_z() + rho * std::sin(th)) * c;
        parts.push_back(Spark{el, 0, std::min(Math::random() * 0.0012, Math::random() * 0.0012) + 0.0002,
                              1 + 5 * Math::random()});
    }
    for (size_t i = 0; i < parts.size();) {
        auto& p = parts[i];
        p.bmp->x += scale * 0.05 * c * dt;
        p.bmp->y += p.speed * c * dt;
        p.speed += p.dz * dt;
        // Read before the countdown, so a spark is still drawn on the step that takes it below
        // zero.
        bool dead = p.t < 0;
        p.t -= dt;
        if (dead) {
            p.bmp->remove();
            // The next spark slides into this index, so i must not advance. p is invalid from here
            // on.
            parts.erase(parts.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
}

void EyeBatBolt::remove() {
    // The sparks leave with the bolt.
    if (s) s->h2d::Sprite::remove();
    // Cleared so that a repeated call has nothing to detach and updateParts returns at once.
    s = nullptr;
    parts.clear();
    Projectile::remove();
}

// ---------------------------------------------------------------- cherry bolts

void CherryBolt::construct(Entity* o, std::optional<int32_t> form, double x, double y) {
    cpt = sp = 0;
    id = form.value_or(0);
    Projectile::construct(ProjectileKind::PCherryBolt, o, x, y);
    centred(*this, 0.3);
    speed = 0.1 + rnd(-0.08, 0.08);
    // A missing mode counts as 1, so only an explicit 0 slows the bolt. This speed matters only to
    // the homing form; the other two fly by sp.
    if (game && game->state && game->state->gameMode.value_or(1) == 0) speed *= 0.8;
    double f = o && o->sprite && o->sprite->dir == 4 ? -1 : 1;
    Entity* h = game && game->hero ? game->hero.get() : nullptr;
    if (id == 1) {
        sprite->set_x(sprite->x + 0.5 * f);
        a = (h ? getAngTo(h) : 0) + rnd(-0.35, 0.35) - 0.05 * f;
    } else if (id == 2) {
        sprite->set_x(sprite->x + f);
        a = f < 0 ? M_PI : 0;
    } else {
        // The homing form flies 10 to 29 steps before it starts to steer.
        min = 10 + int32_t(Math::random() * 20);
        vx = 1, vy = -0.5 - 0.7 * Math::random();
        // The aim point lies to the right of the hero by half a tile plus a tenth of the starting
        // distance: 10 tiles give 1.5.
        ox = (h ? getDistTo(h) : 0) * 0.1 + 0.5;
    }
    Sprite::PlayOptions opt;
    opt.speed = 3;
    play(rt::String("move"), opt);
    sprite->set_isLevelOver(true);
    rt::Ref<CherryBolt> self(this);
    event->wait(0.1, [self] { Sfx::playIfPresent(rt::String("sfxBank/mobs/cherry_bolt_fuse.wav"), self.get()); });
}

// Passing no density leaves out the pixel burst, and the default end callback removes the bolt.
void CherryBolt::burst() { burstOf(*this, "sfxBank/mobs/cherrybolt_impact.wav", std::nullopt); }

void CherryBolt::update(double dt) {
    // Any animation but "move" means the bolt has burst, so neither a second burst nor another hit
    // can follow.
    if (sprite->get_currentAnim() != rt::String("move")) return;
    // The timers are run by hand because this update doesn't call Entity::update; the fuse sound
    // waits on them.
    event->update(dt);
    if (isRemoved()) return;
    cpt += dt;
    if (cpt > 180 || solid(*this, false)) return burst();
    if (id == 1 || id == 2) {
        // Starts from rest and gains 0.015 per step, reaching 0.3 after 20 steps.
        sp += 0.015 * dt;
        straight(*this, a, sp, dt);
    } else {
        // vx starts at 1, so it exceeds 1 only when the homing has pulled the bolt to the right
        // overall.
        if (vx > 1) return burst();
        sprite->set_x(sprite->x + vx * speed * dt);
        sprite->set_y(sprite->y + vy * speed * dt);
        if (cpt > min && game && game->hero) {
            // The pull grows for 30 steps only, to about 0.12, and then stays constant.
            if (cpt < min + 30) sp += 0.004 * dt;
            double gx = game->hero->sprite->x + ox - sprite->x, gy = game->hero->sprite->y - sprite->y;
            double n = std::hypot(gx, gy);
            // The n > 0 test avoids dividing by zero when the bolt is exactly on its aim point.
            if (n > 0) vx += gx / n * sp * dt, vy += gy / n * sp * dt;
        }
    }
    if (hitsHero(*this, true)) {
        hurtHero(*this);
        burst();
    }
}

}  // namespace ent::p::projectiles
