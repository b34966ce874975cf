/*
 * Drives a dragon that is either standing or running. Standing, it scans the column below for the
 * hero, locks him and shoots a homing flame that unlocks him on contact. A Deza hit goes from hurt
 * through startRun to runStep, which moves the dragon until a move fails and then stores the place
 * in sylvesState->dr under uid. construct reads it back by the same uid, so uid must be taken
 * before the stored place is applied. Corruption keeps a sprite batch on the level's root and has
 * to be cleared with its owner.
 */
#include "ent/z/sylves/SDragon.h"

#include <algorithm>
#include <cmath>

#include "ent/HeroApi.h"
#include "ent/z/sylves/SMob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "map/fx/Scene.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::sylves {

QV_REFLECT(ent::z::sylves::Particule, "ent.z.sylves.Particule") {
    b.field("f", &Particule::f);
    b.field("sp", &Particule::sp);
}
QV_REFLECT(ent::z::sylves::SDragon, "ent.z.sylves.SDragon") {
    b.field("uid", &SDragon::uid);
    b.field("moving", &SDragon::moving);
    b.field("moveSpeed", &SDragon::moveSpeed);
    b.field("moveDir", &SDragon::moveDir);
    b.field("killed", &SDragon::killed);
    b.field("killHero", &SDragon::killHero);
    b.method("fire", &SDragon::fire);
}
QV_REFLECT(ent::z::sylves::SDragonFire, "ent.z.sylves.SDragonFire") {
    b.field("vx", &SDragonFire::vx);
    b.field("vy", &SDragonFire::vy);
    b.field("hitted", &SDragonFire::hitted);
    b.field("onHero", &SDragonFire::onHero);
    b.field("dying", &SDragonFire::dying);
}

namespace sdragon_impl {
namespace {

// Counts as on when there are no Props or the value is null; a value that is neither null nor true
// switches the guard off.
bool dragonPropCollide() {
    rt::Value c = Game::Props ? Game::Props->get(rt::String("collide")) : rt::Value(true);
    return c.isNull() || c.isTrue();
}

Sprite::PlayOptions dragonOpts(double speed, bool loop = true, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

// The dragon's kind while it runs: the hero's, given back however the step ends.
struct KindSwap {
    Entity& e;
    EntityKind saved;
    explicit KindSwap(Entity& en) : e(en), saved(en.kind) { e.kind = EntityKind::hero(); }
    ~KindSwap() { e.kind = saved; }
    KindSwap(const KindSwap&) = delete;
    KindSwap& operator=(const KindSwap&) = delete;
};

}  // namespace
}  // namespace sdragon_impl

using namespace sdragon_impl;

// ---- the corruption particles

bool Corruption::prepare(Game* g, const char* path) {
    if (S) return true;
    if (!g || !g->level || !g->level->root2d) return false;
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!loader || !loader->exists(p)) return false;
    T = hxd::Res::load(p)->toTile().as<h2d::Tile>();
    if (!T) return false;
    P.clear();
    S = rt::create<h2d::SpriteBatch>(T);
    g->level->root2d->addChildAt(S, Const::LAYER_HERO);
    myTiles = T->split();
    // Moves each frame's origin to its bottom centre, so a particle stands on its point: a 16 by
    // 16 frame shifts by -8 and -16.
    for (auto& t : myTiles) {
        t->dx -= t->width / 2;
        t->dy -= t->height;
    }
    return true;
}

void Corruption::spawn(double px, double py) {
    if (!S) return;
    auto el = S->alloc(myTiles.empty() ? T : myTiles[0]);
    el->x = px;
    el->y = py;
    P.push_back(rt::create<Particule>(el));
}

void Corruption::advance(double dt) {
    if (!S) return;
    double frames = T ? T->width / 16.0 : 0;
    for (size_t i = 0; i < P.size();) {
        auto& q = *P[i];
        double f0 = q.f;
        q.f += q.sp * dt;
        // Both the tile change and the removal wait for a new whole frame. With a picture 128
        // pixels wide, frames is 8; at 0.25 per step f reaches 8 on step 32, which is not above 8,
        // and the particle goes at 9, on step 36.
        if (int(f0) != int(q.f)) {
            if (q.f > frames) {
                q.p->remove();
                P.erase(P.begin() + long(i));
                continue;
            }
            // The picture's frames are as wide as it is high, fewer than width / 16 when it is
            // taller than 16: past the last one the last stays.
            if (!myTiles.empty()) q.p->t = myTiles[std::min(size_t(q.f), myTiles.size() - 1)];
        }
        i++;
    }
}

void Corruption::clear() {
    for (auto& q : P)
        if (q->p) q->p->remove();
    P.clear();
    if (S) static_cast<h2d::Sprite*>(S.get())->remove();
    S = nullptr;
    myTiles.clear();
    T = nullptr;
}

bool Corruption::intoScreen(Game* g, double px, double py) {
    if (!g || !g->scroll || !g->level || !g->sfx) return false;
    double c = g->level->cellSize ? g->level->cellSize : 16;
    double hw = g->sfx->width / 2.0 / c, hh = g->sfx->height / 2.0 / c;
    double x = px / 16, y = py / 16;
    return x >= g->scroll->x - hw && x <= g->scroll->x + hw && y >= g->scroll->y - hh && y <= g->scroll->y + hh;
}

// ---- the dragon

void SDragon::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    killHero = moving = killed = checkKill = false;
    moveSpeed = 0;
    RestrictTime e = era();
    Mob::construct(k, x, e == RestrictTime::Futur ? y + 0.4 : y);
    set_isCollide(true);
    initBounds(2.98, 2.98, 2.98, 2.98, e == RestrictTime::Futur);
    if (value.isNumber()) sprite->set_y(sprite->y + value.toFloat());
    sprite->set_x(near4(sprite->x) / 4.0);
    sprite->set_y(near4(sprite->y) / 4.0);
    // Key of the placement cell: x 12.5 and y 7.25 give 12 + 1024 * 7 = 7180. Taken after the
    // stored place is applied, it would change with each push and the entry would not be found on
    // the next visit.
    uid = int32_t(sprite->x) + 1024 * int32_t(sprite->y);
    if (game && game->sylvesState && game->sylvesState->dr && game->sylvesState->dr->has(uid)) {
        int32_t v = game->sylvesState->dr->get(uid).toInt();
        // Undoes pack: 2752541 is 29 + 65536 * 42, so x is 29 / 4 = 7.25 and y is 42 / 4 = 10.5.
        sprite->set_x((v & 0xFFFF) / 4.0);
        sprite->set_y((v >> 16) / 4.0);
    }
    if (e == RestrictTime::Futur) {
        SMob::setModelRay(*this);
        // This lift comes after the stored place is read; runStep adds the 1.5 back before
        // storing, so the dragon does not climb with each visit.
        sprite->set_y(sprite->y - 1.5);
        sprite->set_outlineColor(-1);
        sprite->setScale(0.9);
    } else if (e == RestrictTime::Present) {
        sprite->set_shadowY(sprite->shadowY - 4);
    }
    play(rt::String(e == RestrictTime::Futur ? "sleep" : "stand"));
    targetRotation = M_PI / 2;
    set_rotation(M_PI / 2);
}

void SDragon::releaseCallbacks() {
    // The batch hangs on the level's root, not on the dragon's sprite, so removing the dragon
    // would leave it there.
    corrupt.clear();
    Mob::releaseCallbacks();
}

// Once killHero is set the hero is no longer an obstacle, so the run can carry the dragon onto him
// and heroCollide can report the contact.
bool SDragon::collideWith(Entity* other) {
    if (!killHero) return true;
    return !(game && other == game->hero.get());
}

bool SDragon::heroCollide() { return killHero && Mob::heroCollide(); }

void SDragon::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (!SMob::isPower(attacker, "Deza") || moving) return;
    // Raised at once, while the state turns to Run only when the wake-up ends or 0.8 seconds pass;
    // until then this flag is what rejects a second hit.
    moving = true;
    if (game && game->hero) moveDir = game->hero->getDirTo(this);
    // Only up (1), left (4), right (6) and down (9) are run; another direction becomes down.
    if (moveDir != 1 && moveDir != 4 && moveDir != 6 && moveDir != 9) moveDir = 9;
    sound(this, "sfxBank/mobs/dragon.wav");
    rt::Ref<SDragon> self(this);
    if (is3D) {
        SDragon* own = this;  // the end handler lives in the dragon's own sprite
        static const char* names[] = {"move_back", "move_left", "move_right", "move_front"};
        const char* n = names[moveDir == 1 ? 0 : moveDir == 4 ? 1 : moveDir == 6 ? 2 : 3];
        play(rt::String("wakeup"), dragonOpts(1, false, [own, n] {
                 own->play(rt::String(n));
                 own->startRun();
             }));
        return;
    }
    play(rt::String("hit"));
    event->wait(0.8, [self] {
        self->play(rt::String("move"), dragonOpts(2));
        self->startRun();
    });
}

// Contact stays harmless for the first second of a run. If the run has ended by then, moving is
// false and the delayed call does nothing.
void SDragon::startRun() {
    set_state(MobState::Run);
    moveSpeed = 0;
    rt::Ref<SDragon> self(this);
    event->wait(1, [self] {
        if (self->moving) self->killHero = true;
    });
}

void SDragon::updateState(double dt) {
    if (state.kind == MobState::Run)
        runStep(dt);
    else
        guard();
}

void SDragon::runStep(double dt) {
    RestrictTime e = era();
    // moveSpeed is the phase of the gait, not a speed: it wraps at pi / 2, and each wrap is a
    // footfall with shake and sound, about every 16 steps at dt 1.
    moveSpeed += 0.1 * dt;
    double base = e == RestrictTime::Past ? 0.04004 : e == RestrictTime::Present ? 0.0536 : 0.1014;
    if (moveSpeed > M_PI / 2) {
        moveSpeed -= M_PI / 2;
        if (game && game->scroll)
            game->scroll->shake(rt::Ref<Entity>(this), e == RestrictTime::Futur ? 0.1 : 0.5, 0.3);
        sound(this, "sfxBank/mobs/dragon_walk.wav");
    }
    // Directions number a grid four wide: 1 gives (0, -1), 4 gives (-1, 0), 6 gives (1, 0) and 9
    // gives (0, 1).
    double dx = moveDir % 4 - 1, dy = moveDir / 4 - 1;
    // Lurches once per footfall: in the present from 0.0536 * 1.5 = 0.0804 per unit of dt just
    // after one down to 0.0268 just before the next.
    double step = base * dt * (std::abs(std::cos(moveSpeed)) + 0.5);
    {
        KindSwap asHero(*this);
        // A full step that succeeds ends the update and the run goes on, with the kind restored on
        // this return too; what follows is the stop.
        if (move(step * dx, step * dy)) return;
        // Creep up to the wall; a bound keeps a level that lets every small step through finite.
        for (int i = 0; i < 4000 && move(0.05 * dx, 0.05 * dy); i++) {
        }
    }
    sprite->set_x(near4(sprite->x) / 4.0);
    sprite->set_y(near4(sprite->y) / 4.0);
    if (game && game->sylvesState) {
        if (!game->sylvesState->dr) game->sylvesState->dr = rt::create<rt::IntMap>();
        double sy = e == RestrictTime::Futur ? sprite->y + 1.5 : sprite->y;
        game->sylvesState->dr->set(uid, rt::Value(pack(sprite->x, sy)));
    }
    moving = false;
    killHero = false;
    set_state(MobState::Stand);
    if (is3D) {
        SDragon* self = this;
        play(rt::String("go_sleep"), dragonOpts(0.25, false, [self] { self->play(rt::String("sleep")); }));
    } else {
        play(rt::String("stand"));
    }
}

void SDragon::guard() {
    if (!game || !game->hero || !game->heroApi || !game->level) return;
    if (!dragonPropCollide() || game->heroApi->get_life() < 1 || era() == RestrictTime::Futur) return;
    double hx = game->hero->sprite->x, hy = game->hero->sprite->y;
    double x = sprite->x, y = sprite->y;
    auto& b = *collideBounds;
    // The column is half a unit narrower on each side than the bounds: with bounds from -1.5 to
    // 1.5 the hero must be within 1 of the centre, and not above y.
    if (hx < x + b.xMin + 0.5 || hx > x + b.xMax - 0.5 || hy < y) return;
    // The first sighting fires at once; after it killed stays set and further shots come by
    // chance, about one in ten updates at dt 1.
    if (killed && !(hxd::Math::random() < 0.1 * game->dt)) return;
    // At least four probes per unit: a hero 2.3 below gives ceil(9.2) = 10 probes 0.23 apart. At
    // equal height there are none and the shot goes off unprobed.
    int n = rt::clampToInt(std::ceil(4 * (hy - y)));
    for (int i = 0; i < n; i++)
        if (game->level->fcollide(hx, y - 1.5 + (hy - y) * i / n, this, true)) return;
    game->heroApi->setLock(true);
    killed = true;
    fire(true);
}

void SDragon::fire(bool onHero) {
    sound(this, "sfxBank/mobs/fire.ogg");
    play(rt::String("hit"));
    rt::create<SDragonFire>(rt::Ref<Entity>(this), onHero, sprite->x, sprite->y);
}

void SDragon::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    if (!is3D && chance(0.1)) addCorrupt();
    corrupt.advance(dt);
}

bool SDragon::myIntoScreen(double px, double py) { return Corruption::intoScreen(game, px, py); }

void SDragon::addCorrupt() {
    if (is3D || !corrupt.prepare(game, "past/fx/dragonCorrupt.png")) return;
    auto& l = *game->level;
    checkKill = true;
    int c = int(sprite->x - 1) + int(hxd::Math::random() * 3) % 3;
    int r0 = int(sprite->y) + 1;
    double camY = game->scroll ? game->scroll->y : 0, H = game->sfx ? game->sfx->height : 0;
    auto blocked = [&](int r) {
        return l.fcollide(c + 0.25, r + 0.25, this, true) || l.fcollide(c + 0.75, r + 0.25, this, true) ||
               l.fcollide(c + 0.25, r + 0.75, this, true) || l.fcollide(c + 0.75, r + 0.75, this, true);
    };
    int k = 0;
    // Below the level every point collides, so the scan ends there at the latest.
    while (camY + H / 2 > r0 + k && !blocked(r0 + k)) k++;
    checkKill = false;
    // No free cell below: nothing to corrupt (the blocked cell itself stays clean).
    if (k == 0) return;
    auto rnd = [](int n) { return int(hxd::Math::random() * n) % n; };
    int m = rnd(k);
    double cell = l.cellSize ? l.cellSize : 16;
    for (int i = 0; i < m / 2 + 1; i++) {
        int row = rnd(k);
        if (state.kind == MobState::Run) continue;
        if (l.getCollide(c, r0 + row) == rt::String("HeroOnly")) continue;
        double px = (c + 0.25 + 0.5 * hxd::Math::random()) * cell;
        double py = (r0 + row + 0.9 - 0.5 * hxd::Math::random()) * cell;
        if (myIntoScreen(px, py)) corrupt.spawn(px, py);
    }
}

// ---- the fire

void SDragonFire::construct(const rt::Ref<Entity>& o, bool flag, double x, double y) {
    hitted = onHero = dying = false;
    ProjectileKind k;
    k.tag = ProjectileKind::PDragonFire;
    Projectile::construct(k, o, x, y - 0.3);
    onHero = flag;
    double ox = o ? o->sprite->x : x, oy = o ? o->sprite->y : y;
    // The offset from the owner aims the flame. Started on the owner itself, vx falls within 0.75
    // of zero and vy between 2.85 and 3.15, so it heads down.
    vx = (x - ox + hxd::Math::srand(0.5)) * 1.5;
    vy = (y - oy + hxd::Math::srand(0.5) + 10) * 0.3;
    sprite->set_isLevelOver(true);
    play(rt::String("move"), dragonOpts(10));
    initBounds(0.5, 0.5, 0.5, 0.5, true);
    speed = onHero ? 0 : 4;
}

void SDragonFire::doHit() {
    hitted = true;
    Mob::sound(this, "sfxBank/mobs/fire_hit.wav");
    SDragonFire* self = this;  // the end handler lives in the fire's own sprite
    play(rt::String("explode"), dragonOpts(1, false, [self] { self->remove(); }));
}

void SDragonFire::update(double dt) {
    Projectile::update(dt);
    if (isRemoved() || hitted || !game) return;
    // Drag per step, raised to the power dt so that it does not depend on the frame's length: 0.99
    // for a fresh homing flame, 0.95 for the fan.
    double k = std::pow(0.99 - 0.01 * speed, dt);
    vy *= k;
    Entity* hero = game->hero.get();
    if (onHero) {
        vx *= k;
        if (hero) {
            double dx = hero->sprite->x - sprite->x, dy = hero->sprite->y - sprite->y;
            double d = std::hypot(dx, dy);
            // On the hero's very point there is no direction to steer to this step.
            if (d > 0) {
                vx += dx * speed * 0.03 * dt / d;
                vy += dy * speed * 0.03 * dt / d;
            }
        }
        speed += 0.1 * dt;
    } else {
        vy += 0.04 * dt;
    }
    sprite->set_x(sprite->x + vx * dt * 0.1);
    sprite->set_y(sprite->y + vy * dt * 0.1);
    targetRotation = std::atan2(vy, vx);
    set_rotation(targetRotation);
    // A homing flame leaves the function inside this branch whatever happens, so it never burns
    // monsters.
    if (onHero) {
        if (!hero || !game->hero->hit(this)) return;
        if (game->heroApi) game->heroApi->setLock(false);
        doHit();
        game->hero->hurt(this, Entity::defaultWeapon());
        return;
    }
    // Fading begins more than 3 below the owner and takes about 20 steps from full alpha; the
    // flame still burns what it touches meanwhile.
    if (!dying && owner && sprite->y > owner->sprite->y + 3) {
        dying = true;
        rt::Ref<SDragonFire> self(this);
        game->event->waitUntil([self](double step) {
            if (self->isRemoved()) return true;
            double a = self->sprite->get_alpha() - 0.05 * step;
            self->sprite->set_alpha(a);
            if (a > 0) return false;
            self->remove();
            return true;
        });
    }
    // Works on a copy because die may change the entity list during the loop.
    std::vector<rt::Ref<Entity>> es(game->entities.begin(), game->entities.end());
    for (auto& e : es) {
        if (e->isRemoved() || e->kind.tag != EntityKind::EMob) continue;
        const rt::String& n = e->kind.name;
        if (n != rt::String("SBlocker") && n != rt::String("SEvil") && n != rt::String("SRunner") &&
            n != rt::String("ZBush"))
            continue;
        auto* f = dynamic_cast<FighterBase*>(e.get());
        if (!f || !f->hit(this)) continue;
        // The loop goes on, so one flame can kill several targets in the same update; hitted stops
        // the next one.
        doHit();
        f->die();
    }
}

}  // namespace ent::z::sylves
