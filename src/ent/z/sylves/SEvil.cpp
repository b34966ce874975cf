/*
 * Runs a spirit that kills on sight, the bullets it throws, and mushrooms that swap which colour
 * blocks the way. Each update the spirit tests the hero's point through checkDie and kills him,
 * warns, or goes back to its stand. killHero locks the hero, and the death follows when the screen
 * shake calls back. checkKill must be up only while sight or corruption is probed, since it
 * decides whether runners block. Mushrooms share sylvesState->mush: a Vadid hit flips it and
 * toggles them together, and newly built ones take their pose from it.
 */
#include "ent/z/sylves/SEvil.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Scene.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z::sylves {

QV_REFLECT(ent::z::sylves::SEvil, "ent.z.sylves.SEvil") {
    b.field("checkKill", &SEvil::checkKill);
    b.field("time", &SEvil::time);
    b.field("isAwake", &SEvil::isAwake);
    b.method("killHero", &SEvil::killHero);
}
QV_REFLECT(ent::z::sylves::SEvilBullet, "ent.z.sylves.SEvilBullet") {
    b.field("vx", &SEvilBullet::vx);
    b.field("vy", &SEvilBullet::vy);
}
QV_REFLECT(ent::z::sylves::SMush, "ent.z.sylves.SMush") {
    b.field("isToogling", &SMush::isToogling);
    b.method("toggle", &SMush::toggle);
    b.method("heroMoveToDest", &SMush::heroMoveToDest);
}

namespace sevil_impl {
namespace {

bool evilPropCollide() {
    rt::Value c = Game::Props ? Game::Props->get(rt::String("collide")) : rt::Value(true);
    return c.isNull() || c.isTrue();
}

Sprite::PlayOptions evilOpts(double speed, bool loop = true, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

int evilRnd(int n) { return n <= 0 ? 0 : int(hxd::Math::random() * n) % n; }

bool isMush(Entity* e) {
    return e->kind.tag == EntityKind::EMob &&
           (e->kind.name == rt::String("SMushBlue") || e->kind.name == rt::String("SMushRed"));
}

}  // namespace
}  // namespace sevil_impl

using namespace sevil_impl;

// ---- the evil spirit

void SEvil::construct(const rt::String& k, double x, double y) {
    isAwake = false;
    time = 0;
    SMob::construct(k, x, y);
    if (isRemoved()) return;
    if (era() == RestrictTime::Futur) {
        sprite->set_y(sprite->y - 1);
        setModelRay(*this);
        sprite->set_outlineColor(-1);
        sprite->setScale(1.1);
        play(rt::String("sleep"));
    } else {
        play(rt::String("stand"));
    }
}

void SEvil::init() {
    SMob::init();
    set_isCollide(true);
    initBounds(3, 3, 3, 3, era() == RestrictTime::Futur);
    targetRotation = M_PI / 2;
    set_rotation(M_PI / 2);
    if (sprite) sprite->set_dir(9);
}

void SEvil::releaseCallbacks() {
    corrupt.clear();
    SMob::releaseCallbacks();
}

bool SEvil::collideWith(Entity* other) {
    // Runners stand in the way only of the spirit's own sight.
    if (other && other->kind.tag == EntityKind::EMob && other->kind.name == rt::String("SRunner")) return checkKill;
    return true;
}

void SEvil::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game) return;
    if (game->ui) game->ui->powerRecoverSpeed = 2;
    time += dt;
    RestrictTime e = era();
    if (e != RestrictTime::Futur) sprite->set_z((std::sin(time * 0.06) + 1) * 0.05);
    // Particles already shed keep playing while the spirit fades, since this runs before the
    // diedPlayed test; addCorrupt itself adds none by then.
    if (!is3D) {
        if (chance(0.1)) addCorrupt();
        corrupt.advance(dt);
    }
    // A fading spirit no longer watches.
    if (diedPlayed || !game->hero || !game->heroApi) return;
    // killHero locks the hero, so this test also keeps the attack from starting again on the next
    // update.
    if (game->heroApi->isLocked() || e == RestrictTime::Futur || !evilPropCollide()) return;
    checkKill = true;
    double hx = game->hero->sprite->x, hy = game->hero->sprite->y;
    int32_t d = game->hero->sprite->dir;
    // Unit step the hero faces: 6 gives (1, 0), 9 gives (0, 1), and 0 counts as facing down.
    double dx = d ? d % 4 - 1 : 0, dy = d ? d / 4 - 1 : 1;
    // Only the hero's own point kills. One unit ahead and half a unit to either side of him merely
    // warn: facing right at (5, 5) those are (6, 5), (5, 5.5) and (5, 4.5).
    if (checkDie(hx, hy)) {
        killHero();
    } else if (checkDie(hx + dx, hy + dy) || checkDie(hx + dy / 2, hy + dx / 2) || checkDie(hx - dy / 2, hy - dx / 2)) {
        if (game->sylvesState) game->sylvesState->danger = true;
        if (!isAwake) {
            play(rt::String("wake"));
            sound(this, "sfxBank/mobs/evil_warning.wav");
            isAwake = true;
        }
    } else {
        isAwake = false;
        play(rt::String("stand"), evilOpts(1.5));
    }
    checkKill = false;
}

// Returns where the point lies as seen from the spirit, 1 up, 9 down, 4 left, 6 right, or 0 when
// it is outside the cross or something blocks the line. Points in the column are settled there: a
// blocked column does not fall through to the row test.
int32_t SEvil::checkDie(double x, double y) {
    if (!game || !game->level) return 0;
    auto& l = *game->level;
    auto& b = *collideBounds;
    double ex = sprite->x, ey = sprite->y;
    if (ex + b.xMin + 0.5 <= x && x <= ex + b.xMax - 0.5) {
        double v = y - (ey - 1.5);
        // At least four probes per unit, from the raised start point to just short of the target:
        // v of -3 gives 12 probes 0.25 apart.
        int n = rt::clampToInt(std::ceil(4 * std::abs(v)));
        for (int i = 0; i < n; i++)
            if (l.fcollide(x, ey - 1.5 + v * i / n, this, true)) return 0;
        // The sign of v is the sign of v / n, and a point on the line (n = 0) needs no division.
        return v < 0 ? 1 : 9;
    }
    if (ey + b.yMin + 0.5 <= y && y <= ey + b.yMax - 0.5) {
        double v = x - ex;
        int n = rt::clampToInt(std::ceil(4 * std::abs(v)));
        for (int i = 0; i < n; i++)
            if (l.fcollide(ex + v * i / n, y, this, true)) return 0;
        return v < 0 ? 4 : 6;
    }
    return 0;
}

void SEvil::killHero() {
    if (!game) return;
    if (game->heroApi) game->heroApi->setLock(true);
    sound(this, "sfxBank/mobs/evil_scream.wav");
    play(rt::String("attack"), evilOpts(3));
    rt::Ref<Entity> self(this);
    for (int i = 0; i < 8; i++) {
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        double dy = hxd::Math::srand(2), dx = hxd::Math::srand(2);
        rt::create<SEvilBullet>(self, sprite->x + dx, sprite->y + dy - 1.5);
    }
    // The hero dies from the callback, not from the bullets; the reference keeps him until then,
    // and the removed test covers a hero who has left meanwhile. Without a scroll he dies at once.
    rt::Ref<FighterBase> hero = game->hero;
    if (game->scroll)
        game->scroll->shake(self, 2, 1, [hero] {
            if (hero && !hero->isRemoved()) hero->die();
        });
    else if (hero)
        hero->die();
}

void SEvil::die() {
    if (diedPlayed) return;
    // Set before anything else so that a second call cannot start a second fade; it also ends the
    // watching in update.
    diedPlayed = true;
    sound(this, "sfxBank/mobs/evil_die.ogg");
    rt::Ref<SEvil> self(this);
    event->waitUntil([self](double dt) {
        auto c = self->sprite->get_color();
        // Darkens first, then turns transparent. next is left unclamped so it can fall below zero,
        // which is the signal to go on; red alone decides. From full white that is about 100 steps
        // at dt 1, then about 50 for the alpha. Without a colour next is -1 and the alpha fade
        // starts at once.
        double next = c ? c->x - 0.01 * dt : -1;
        if (c) {
            c->x = std::max(0.0, c->x - 0.01 * dt);
            c->y = std::max(0.0, c->y - 0.01 * dt);
            c->z = std::max(0.0, c->z - 0.01 * dt);
        }
        if (next >= 0) return false;
        double a = self->sprite->get_alpha() - 0.02 * dt;
        self->sprite->set_alpha(a);
        if (a >= 0) return false;
        self->remove();
        if (self->onDieEvent) self->onDieEvent([] {});
        self->corrupt.clear();
        return true;
    });
    saveDie();
}

void SEvil::addCorrupt() {
    if (is3D || diedPlayed || !corrupt.prepare(game, "past/fx/corrupt.png")) return;
    auto& l = *game->level;
    double ex = sprite->x, ey = sprite->y;
    double camX = game->scroll ? game->scroll->x : 0, camY = game->scroll ? game->scroll->y : 0;
    double W = game->sfx ? game->sfx->width : 0, H = game->sfx ? game->sfx->height : 0;
    double cell = l.cellSize ? l.cellSize : 16;
    auto blocked = [&](int c, int r) {
        return l.fcollide(c + 0.25, r + 0.25, this, true) || l.fcollide(c + 0.75, r + 0.25, this, true) ||
               l.fcollide(c + 0.25, r + 0.75, this, true) || l.fcollide(c + 0.75, r + 0.75, this, true);
    };
    // One scan: cells from (c, r) stepping by (sc, sr) while inside the bound; particles on the free ones.
    auto scan = [&](int c, int r, int sc, int sr, auto inside) {
        std::vector<std::pair<int, int>> free;
        while (inside(c, r) && !blocked(c, r)) {
            free.emplace_back(c, r);
            c += sc;
            r += sr;
        }
        int k = int(free.size());
        if (k == 0) return;
        int n = evilRnd(k) / 2 + 1;
        for (int i = 0; i < n; i++) {
            auto [fc, fr] = free[size_t(evilRnd(k))];
            if (l.getCollide(fc, fr) == rt::String("HeroOnly")) continue;
            double px = (fc + 0.25 + 0.5 * hxd::Math::random()) * cell;
            double py = (fr + 0.9 - 0.5 * hxd::Math::random()) * cell;
            if (myIntoScreen(px, py)) corrupt.spawn(px, py);
        }
    };
    checkKill = true;
    // Four arms start just outside the body. For a spirit at (10, 20) they go up from row 17 and
    // down from row 21 in a column from 9 to 11, left from column 8 and right from column 12 in a
    // row from 18 to 20.
    scan(int(ex - 1) + evilRnd(3), int(ey) - 3, 0, -1, [&](int, int r) { return r > camY - H / 2; });
    scan(int(ex - 1) + evilRnd(3), int(ey) + 1, 0, 1, [&](int, int r) { return r < camY + H / 2; });
    scan(int(ex) - 2, int(ey - 2) + evilRnd(3), -1, 0, [&](int c, int) { return c > camX - W / 2; });
    scan(int(ex) + 2, int(ey - 2) + evilRnd(3), 1, 0, [&](int c, int) { return c < camX + W / 2; });
    checkKill = false;
}

// ---- the spirit's bullets

void SEvilBullet::construct(const rt::Ref<Entity>& o, double x, double y) {
    ProjectileKind k;
    k.tag = ProjectileKind::PEvilBullet;
    Projectile::construct(k, o, x, y);
    double ox = o ? o->sprite->x : x, oy = o ? o->sprite->y : y;
    // Bullets fly on outward: one created 1.2 to the right of the owner starts with vx between
    // 1.05 and 1.35.
    vx = x - ox + 0.3 * hxd::Math::srand(0.5);
    vy = y - oy + 0.3 * hxd::Math::srand(0.5);
    sprite->set_isLevelOver(true);
    play(rt::String("move"), evilOpts(5));
}

void SEvilBullet::update(double dt) {
    Projectile::update(dt);
    if (isRemoved() || !game || !game->hero) return;
    // Drag against a constant pull: at dt 1 the speed settles to no more than 1, as 0.96 + 0.04 =
    // 1, which moves the bullet at most 0.2 per step in the end.
    double f = std::pow(0.96, dt);
    vx *= f;
    vy *= f;
    auto& hs = *game->hero->sprite;
    int32_t d = hs.dir;
    double fx = d ? d % 4 - 1 : 0, fy = d ? d / 4 - 1 : 1;
    // The aim is redrawn every update, up to 2 off on each axis from the point ahead of the hero,
    // so the bullets waver instead of meeting in one spot.
    double dx = hs.x + fx + hxd::Math::srand(2) - sprite->x, dy = hs.y + fy + hxd::Math::srand(2) - sprite->y;
    double len = std::hypot(dx, dy);
    if (len > 0) {
        vx += dx * 0.04 * dt / len;
        vy += dy * 0.04 * dt / len;
    }
    sprite->set_x(sprite->x + vx * dt * 0.2);
    sprite->set_y(sprite->y + vy * dt * 0.2);
}

// ---- the mushrooms

void SMush::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    isToogling = false;
    RestrictTime e = era();
    Mob::construct(k, x, e == RestrictTime::Futur ? y - 1 : y);
    initBounds(2.98, 2.98, 2.98, 2.98, e == RestrictTime::Futur);
    targetRotation = M_PI / 2;
    set_rotation(M_PI / 2);
    bool blue = k == rt::String("SMushBlue");
    bool mush = game && game->sylvesState && game->sylvesState->mush;
    // Blue stands while mush is true, red while it is false; with no sylvesState the flag reads as
    // false and red stands.
    bool standing = blue == mush;
    set_isCollide(standing);
    if (e == RestrictTime::Present) sprite->set_shadowY(-4);
    if (is3D) {
        SMob::setModelRay(*this);
        if (blue) SMob::setModelTexture(*this, rt::String("futur/monsters/Mush/texture2.jpg"));
        sprite->setScale(1.3);
        if (standing) {
            play(rt::String("sleep"));
            sprite->set_currentFrame(0);
        } else if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
            s3->set_scaleZ(0.1);  // flattened into the ground
        }
    } else if (standing) {
        // Standing is shown by hide held at its first frame and flat by show held at speed 0, so
        // toggle plays the same animation on from the pose shown.
        play(rt::String("hide"), evilOpts(0));
        sprite->set_currentFrame(0);
        if (e == RestrictTime::Present)
            sprite->setShadow(24, 12);
        else
            sprite->removeShadow();
    } else {
        sprite->under();
        play(rt::String("show"), evilOpts(0));
        sprite->removeShadow();
    }
    rt::String v = value.isString() ? value.asString() : rt::String();
    const char* anchor = v == rt::String("mush1")                                 ? "destMush1"
                         : v == rt::String("mush2") || v == rt::String("mush3") ? "destMush2"
                                                                                : nullptr;
    if (anchor && game && game->level) {
        auto t = game->level->getAnchor(rt::String(anchor));
        dest.x = t->x;
        dest.y = t->y;
    }
}

void SMush::hitBlock() { sound(game && game->hero ? game->hero.get() : nullptr, "sfxBank/fight/hit_block.wav"); }

bool SMush::canBeHit() { return intoScreen() && isCollide; }

void SMush::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    // A hit in the middle of an animation only adds the life point, or the swap would start over
    // from a half-finished pose.
    if (isToogling) {
        life++;
        return;
    }
    if (!SMob::isPower(attacker, "Vadid")) return;
    life++;
    sound(this, "sfxBank/mobs/mush_bounce.wav");
    // In the future a hit only plays the bounce; mush and the other mushrooms stay as they are.
    if (era() == RestrictTime::Futur) {
        SMush* self = this;
        play(rt::String("smashed"), evilOpts(1, false, [self] {
                 self->play(rt::String("sleep"));
                 self->sprite->set_currentFrame(0);
             }));
        return;
    }
    if (!game) return;
    // Flipped once per hit, not once per mushroom, so mushrooms built later agree with those
    // toggled below.
    if (game->sylvesState) game->sylvesState->mush = !game->sylvesState->mush;
    std::vector<rt::Ref<Entity>> es(game->entities.begin(), game->entities.end());
    for (auto& e : es)
        if (!e->isRemoved() && isMush(e.get()))
            if (auto* m = dynamic_cast<SMush*>(e.get())) m->toggle();
}

void SMush::toggle() {
    isToogling = true;
    SMush* self = this;  // the end handlers live in the mushroom's own sprite
    // Hiding keeps blocking until its animation ends, while showing blocks from its start.
    if (isCollide) {
        play(rt::String("hide"), evilOpts(1, false, [self] {
                 self->isToogling = false;
                 self->set_isCollide(false);
                 self->sprite->removeShadow();
                 self->sprite->under();
             }));
        return;
    }
    set_isCollide(true);
    // Tested once the collision is on: a hero standing where the mushroom rises would be stuck in
    // it.
    if (game && game->hero && collide(game->hero.get())) heroMoveToDest();
    play(rt::String("show"), evilOpts(1, false, [self] {
             self->isToogling = false;
             self->sprite->setShadow(24, 12);
             self->sprite->add();
         }));
}

void SMush::heroMoveToDest() {
    if (!game) return;
    rt::Ref<Hero> hero;
    for (auto& e : game->entities)
        if (e->kind.tag == EntityKind::EHero)
            if (auto* h = dynamic_cast<Hero*>(e.get())) {
                hero = rt::Ref<Hero>(h);
                break;
            }
    if (!hero) return;
    hero->setLock(true);
    double tx = dest.x, ty = dest.y;
    double angle = hero->getAngTo(nullptr, tx, ty);
    // Shared storage, because the lambda's own copies are const and the count must last across
    // calls.
    auto elapsed = std::make_shared<double>(0);
    // Through walls, straight to the anchor; a bounded time so that the hero always arrives.
    game->event->waitUntil([hero, tx, ty, angle, elapsed](double dt) {
        *elapsed += dt;
        auto& s = *hero->sprite;
        // At 0.5 per unit of dt a hero 10 away takes about 18 steps to come within 1 and is then
        // set on the anchor; after 60 he is set there from wherever he is.
        if (std::hypot(s.x - tx, s.y - ty) >= 1 && *elapsed <= 60) {
            s.set_x(s.x + std::cos(angle) * dt * 0.5);
            s.set_y(s.y + std::sin(angle) * dt * 0.5);
            return false;
        }
        s.set_x(tx);
        s.set_y(ty);
        hero->setLock(false);
        return true;
    });
}

}  // namespace ent::z::sylves
