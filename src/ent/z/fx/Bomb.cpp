/*
 * Takes a bomb from being placed or thrown, through its fuse, to a cross of flames, and removes it
 * when the last flame has played. Bomb::update drives this: it moves a flying or sliding bomb,
 * calls doExplode, then advances the flames and hurts what they touch. doExplode probes cells
 * through the level's fcollide, while collideWith decides what stops an arm and sets off its side
 * effects, such as the next bomb. They share the optional list explode, which must exist before
 * the first probe, since its presence is what marks the bomb as exploded. CreeperBomb and
 * DynamiteBomb start with the fuse already run out.
 */
#include "ent/z/fx/Bomb.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/Dynamite.h"
#include "ent/z/Mob.h"
#include "ent/z/monsters/Rat.h"
#include "game/Action.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::fx {

QV_REFLECT(ent::z::fx::Bomb, "ent.z.fx.Bomb") {
    b.field("ix", &Bomb::ix);
    b.field("iy", &Bomb::iy);
    b.field("time", &Bomb::time);
    b.field("maxDist", &Bomb::maxDist);
    b.field("speed", &Bomb::speed);
    b.field("isMoving", &Bomb::isMoving);
    b.field("isDynamite", &Bomb::isDynamite);
    b.field("destX", &Bomb::destX);
    b.field("destY", &Bomb::destY);
    b.field("lvx", &Bomb::lvx);
    b.field("lvy", &Bomb::lvy);
    b.field("isPlum", &Bomb::isPlum);
    b.field("distanceLanched", &Bomb::distanceLanched);
    b.method("pushed", &Bomb::pushed);
}

QV_REFLECT(ent::z::fx::CreeperBomb, "ent.z.fx.CreeperBomb") {}
QV_REFLECT(ent::z::fx::DynamiteBomb, "ent.z.fx.DynamiteBomb") {}

namespace bomb_impl {
namespace {

// A direction code packs both steps: the low two bits hold x + 1, the bits above them y + 1. So 6
// is binary 10 with 1 above it, giving x = 1, y = 0, right; 9 gives x = 0, y = 1, down.
constexpr int32_t DIRS[4] = {4, 6, 1, 9};  // left, right, up, down: the order the arms grow in

int32_t stepX(int32_t d) { return (d & 3) - 1; }
int32_t stepY(int32_t d) { return (d >> 2) - 1; }

// The piece kind of an arm's inner piece: 1 up, 2 down, 3 left, 4 right.
int32_t armKind(int32_t d) { return d == 1 ? 1 : d == 9 ? 2 : d == 4 ? 3 : 4; }

// Cuts a picture into square cells of `size` pixels; dx and dy shift each cell against the
// position it is drawn at.
std::vector<rt::Ref<h2d::Tile>> cells(const char* path, int size, int dx, int dy) {
    auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path));
    return img->toTile()->gridFlatten(size, dx, dy);
}

// Flames play at 15 frames a second of game time.
constexpr double FLAME_FPS = 15;

map::Level* levelOf(Entity& e) { return e.game ? e.game->level.get() : nullptr; }

// Floors the point to its cell, so callers pass cell centres or free positions alike. Without a
// level the answer is false for every kind.
bool isKind(map::Level* l, double x, double y, const char* k) {
    return l && l->getCollide(rt::clampToInt(std::floor(x)), rt::clampToInt(std::floor(y))) == rt::String(k);
}

}  // namespace
}  // namespace bomb_impl

// The base construct must run before anything touches `sprite`. The bomb is drawn 0.35 below the
// given y: placed at a cell's centre, 5.5, it sits at 5.85, still in cell 5.
void Bomb::construct(bool creeper, bool plum, double x, double y) {
    hitList.clear();
    speed = 0;
    time = 0;
    Actionable::construct(EntityKind::of(MiscKind::IBomb), x, y);
    ix = rt::clampToInt(std::floor(x));
    iy = rt::clampToInt(std::floor(y));
    sprite->set_y(sprite->y + 0.35);
    sprite->setShadow(12, 8);
    sprite->set_shadowY(-3);
    set_isCollide(true);
    initBounds(0.8, 0.8, 0.8, 0.8);
    maxDist = plum ? 3 : 4;
    crossBomb = bomb_impl::cells("present/fx/crossBomb.png", 16, 0, 0);
    // The cells hang 16 pixels above their position, so a flame's origin is its lower edge; line
    // and update rely on this.
    explTiles = bomb_impl::cells(creeper ? "present/fx/creeper explosion.png" : "present/fx/bomb explosion.png", 16, 0, -16);
    isMoving = isDynamite = false;
    sprite->set_z(0);
    destX = destY = lvx = lvy = 0;
    isPlum = plum;
    if (isPlum) sprite->set_z(2);
    // Must follow the setting of position and bounds, because it records who overlaps the bomb at
    // this moment.
    checkCollides();
    Mob::sound(this, isPlum ? "sfxBank/fight/throw_bomb.wav" : "sfxBank/fight/put_bomb.wav");
}

// Lists the fighters standing on the bomb's point. collideWith lets them through until update
// finds that they have left it, so nobody is stuck in a bomb placed under him.
void Bomb::checkCollides() {
    collideList.clear();
    if (!game) return;
    for (auto& f : game->fighters)
        if (f->collide(nullptr, sprite->x, sprite->y)) collideList.push_back(f);
}

// Starts a flight to (dx, dy). The tiny height of 0.01 is what makes update take its flight
// branch. Speed is the distance over 30, so a throw takes about 30 steps whatever its length, or
// 60 when not fast: 6 tiles fast is 0.2 a step. Collision stays off until landing.
void Bomb::launched(bool fast, double dx, double dy) {
    sprite->set_z(0.01);
    destX = dx;
    destY = dy;
    distanceLanched = getDistTo(nullptr, dx, dy);
    set_isCollide(false);
    lvx = (dx - sprite->x) / 30;
    lvy = (dy - sprite->y) / 30;
    if (!fast) lvx /= 2, lvy /= 2;
    // A throw to the bomb's own spot has no flight: it lands on the next update.
    if (fast || !game || !game->level || !game->level->root2d || crossBomb.empty()) return;
    cross = rt::create<h2d::Anim>(crossBomb, 15.0);
    cross->loop = true;
    // Centres the 16-pixel marker on the target and stands it on the target's y: for (3.5, 5.5)
    // its corner is at pixel (48, 72).
    cross->x = dx * 16 - 8;
    cross->y = dy * 16 - 16;
    game->level->root2d->add(cross, Const::LAYER_HERO);
    rt::Ref<Bomb> self(this);
    // Polled until the bomb is within one tile of its target. The first test ends the polling when
    // removeShown has already taken the marker away.
    event->waitUntil([self](double) {
        if (!self->cross) return true;
        if (self->getDistTo(nullptr, self->destX, self->destY) > 1) return false;
        self->cross->remove();
        self->cross = nullptr;
        return true;
    });
}

void Bomb::heroHit() {
    if (sprite->get_z() != 0 || !game || !game->hero) return;
    sprite->set_dir(game->hero->sprite->dir);
    speed = isPlum ? 0.2 : 0.3;
}

void Bomb::pushed(int32_t dir) {
    sprite->set_dir(dir);
    speed = 0.1;
}

// Before the explosion this answers whether the bomb blocks `other`: yes, unless `other` is in
// collideList. After it, the question comes from a flame, true stops the arm, and the bombs and
// monsters met are also set off or destroyed.
bool Bomb::collideWith(Entity* other) {
    auto before = [&] { return std::find(collideList.begin(), collideList.end(), rt::Ref<Entity>(other)) == collideList.end(); };
    if (!exploded() || !other) return before();
    switch (other->kind.tag) {
        case EntityKind::EActive:
            // Flames pass over dynamite without stopping; update sets it off when a piece touches
            // it.
            if (other->kind.name == rt::String("Dynamite")) return false;
            return before();
        case EntityKind::EMisc:
            if (other->kind.misc != MiscKind::IBomb) return before();
            // The vector points from the other bomb back to this one, so that bomb grows no arm
            // towards the one that lit it. A chain cannot run in circles, since doExplode returns
            // at once for a bomb already exploded.
            if (auto* b = dynamic_cast<Bomb*>(other))
                b->doExplode(Entity::dirOfVector(sprite->x - b->sprite->x, sprite->y - b->sprite->y));
            return true;
        case EntityKind::EMob: {
            rt::Ref<Bomb> self(this);
            rt::Ref<Entity> target(other);
            // The arm stops at the monster now, but the monster dies after a random delay below
            // 0.1. By then it may be gone, hence the second look. Both references keep the objects
            // alive until the callback runs.
            event->wait(hxd::Math::random() * 0.1, [self, target] {
                auto* m = dynamic_cast<FighterBase*>(target.get());
                if (!m || target->isRemoved()) return;
                rt::String k = target->kind.name;
                // These two kinds give way only to dynamite, though they stop an ordinary flame as
                // well.
                if ((k == rt::String("ZDynamiteRock") || k == rt::String("ZWallVadid")) && !self->isDynamite) return;
                m->die();
                Mob::sound(self.get(), "sfxBank/break_rock.wav");
            });
            return true;
        }
        default: return before();
    }
}

// Piece kind k owns the four frames from k * 4, so kind 5 uses frames 20 to 23. A frame missing
// from the picture becomes a transparent tile, so the piece still lasts its full time and still
// burns.
rt::Ref<h2d::Anim> Bomb::addPiece(int32_t k, double px, double py) {
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int32_t f = k * 4; f < k * 4 + 4; f++)
        frames.push_back(size_t(f) < explTiles.size() ? explTiles[size_t(f)] : h2d::Tile::fromColor(0, 16, 16, 0));
    // Driven by the bomb's own update (game time), not by the scene's clock.
    auto a = rt::create<h2d::Anim>(frames, bomb_impl::FLAME_FPS);
    a->pause = true;
    a->x = px;
    a->y = py;
    if (game && game->level && game->level->root2d) game->level->root2d->add(a, Const::LAYER_HERO);
    rt::Ref<Bomb> self(this);
    h2d::Anim* raw = a.get();
    // The closure holds the bomb, and the bomb holds the piece through `explode`. Clearing the
    // handler breaks that ring. The piece itself is captured as a raw pointer, so that it does not
    // keep itself alive.
    a->onAnimEnd = [self, raw] {
        // Locals first: dropping the handler below frees this closure.
        rt::Ref<Bomb> bomb = self;
        rt::Ref<h2d::Anim> piece(raw);
        piece->onAnimEnd = nullptr;
        piece->visible = false;
        piece->remove();
        if (!bomb->explode) return;
        auto& l = *bomb->explode;
        l.erase(std::remove_if(l.begin(), l.end(), [&](auto& p) { return p == piece; }), l.end());
    };
    if (explode) explode->push_back(a);
    return a;
}

void Bomb::line(int32_t k, double x, double y) {
    drawn.push_back({k, rt::clampToInt(std::floor(x)), rt::clampToInt(std::floor(y))});
    // The 14 puts the flame's lower edge near the foot of its cell. update reverses this sum to
    // find the cell again, so the two must change together.
    addPiece(k, x * 16, y * 16 + 14);
}

// Explodes once. `fromDir` is the direction of the bomb that lit this one, and no arm grows that
// way.
void Bomb::doExplode(std::optional<int32_t> fromDir) {
    if (exploded()) return;
    rt::Ref<Bomb> keep(this);
    speed = 0;
    // From here on exploded() is true. This must come before the probes below, so that collideWith
    // answers as a flame and a chained bomb cannot start this one again.
    explode.emplace();
    // With the hero in the list, collideWith answers false for him, so he does not count as an
    // obstacle to the flames.
    if (game && game->hero) collideList.push_back(game->hero);
    Mob::sound(this, "sfxBank/fight/bomb_explode.wav");
    sprite->remove();
    set_isCollide(false);
    // Read again because the bomb may have slid or flown since it was constructed.
    ix = rt::clampToInt(std::floor(sprite->x));
    iy = rt::clampToInt(std::floor(sprite->y));
    line(0, ix, iy);
    map::Level* l = bomb_impl::levelOf(*this);
    std::vector<int32_t> dirs;
    bool halfBottom = bomb_impl::isKind(l, ix + 0.5, iy + 0.5, "HalfBottom");
    for (int32_t d : bomb_impl::DIRS)
        if (!(d == 9 && halfBottom)) dirs.push_back(d);
    std::vector<bool> blocked(dirs.size(), false);
    for (size_t j = 0; j < dirs.size(); j++)
        if (fromDir && dirs[j] == *fromDir) blocked[j] = true;
    // The arms grow together, ring by ring, each until it is blocked. With maxDist 4 and a wall at
    // distance 3, an arm gets pieces at 1 and 2.
    for (int32_t i = 1; i <= maxDist; i++) {
        for (size_t j = 0; j < dirs.size(); j++) {
            if (blocked[j]) continue;
            int32_t d = dirs[j];
            int32_t cx = ix + bomb_impl::stepX(d) * i, cy = iy + bomb_impl::stepY(d) * i;
            // Flames cross NonActiveOnly cells without a probe, so nothing standing there is asked
            // to react.
            bool nonActive = bomb_impl::isKind(l, cx + 0.5, cy + 0.5, "NonActiveOnly");
            if (!nonActive && (!l || l->fcollide(cx + 0.5, cy + 0.5, this, true))) {
                blocked[j] = true;
                continue;
            }
            // Kinds 5 to 8 are the arm ends and are used at full reach only; an arm stopped
            // earlier ends in an inner piece.
            line(bomb_impl::armKind(d) + (i == maxDist ? 4 : 0), cx, cy);
            // Going down, the flame still fills a HalfBottom cell but does not leave it. For the
            // same reason a bomb lying in such a cell has no downward arm at all.
            if (d == 9 && bomb_impl::isKind(l, cx + 0.5, cy + 0.5, "HalfBottom")) blocked[j] = true;
        }
    }
}

void Bomb::update(double dt) {
    // Callbacks and remove() below may drop the last outside reference, so this one keeps the bomb
    // alive to the end of the update.
    rt::Ref<Bomb> keep(this);
    // 1. Flight.
    if (sprite->get_z() > 0) {
        sprite->set_x(sprite->x + lvx * dt);
        sprite->set_y(sprite->y + lvy * dt);
        double d = getDistTo(nullptr, destX, destY);
        // Each axis is tested in its direction of travel; an axis with no speed is ignored. The
        // bomb has usually overshot by part of a step, so landing sets it exactly on the target.
        bool passed = (lvx > 0 && destX < sprite->x) || (lvx < 0 && sprite->x < destX) || (lvy > 0 && destY < sprite->y) ||
                      (lvy < 0 && sprite->y < destY);
        // A throw of length 0 has no arc (0 / 0): it lands at once.
        if (distanceLanched <= 0 || passed) {
            sprite->set_z(0);
            sprite->set_x(destX);
            sprite->set_y(destY);
            // The fuse also runs during the flight; landing gives the bomb its full 2 seconds
            // again.
            time = 0;
            lvx = lvy = 0;
            set_isCollide(true);
            checkCollides();
            if (game)
                for (auto& e : game->entities) {
                    auto* b = dynamic_cast<Bomb*>(e.get());
                    // Of two bombs thrown to one target, the later to land goes away. Exact
                    // comparison works because both were set on the same coordinates. The return
                    // matters: remove() may change the list being walked.
                    if (b && b != this && b->sprite->x == sprite->x && b->sprite->y == sprite->y) {
                        remove();
                        return;
                    }
                }
        } else {
            // d is the distance still to go. Thrown 4 tiles, the bomb is at height 2 with 2 tiles
            // left and comes down towards 0 at the target.
            sprite->set_z(2 * std::sin(M_PI * d / distanceLanched));
        }
    }
    // 2. The entity's own queue.
    Actionable::update(dt);
    if (isRemoved()) return;
    map::Level* l = bomb_impl::levelOf(*this);
    // 3. Sliding.
    if (speed > 0) {
        int32_t d = sprite->dir;
        double dx = bomb_impl::stepX(d), dy = bomb_impl::stepY(d), s = speed * dt;
        double x0 = sprite->x, y0 = sprite->y;
        // Looks at the next position and one tile beyond it. Near a NonActiveOnly cell the bomb is
        // placed directly instead of through move(), so it slides across.
        if (bomb_impl::isKind(l, x0 + dx * s, y0 + dy * s, "NonActiveOnly") ||
            bomb_impl::isKind(l, x0 + dx * (s + 1), y0 + dy * (s + 1), "NonActiveOnly")) {
            sprite->set_x(x0 + dx * s);
            sprite->set_y(y0 + dy * s);
        } else {
            move(dx * s, dy * s);
        }
        bool advanced = (d == 1 && sprite->y < y0) || (d == 9 && sprite->y > y0) || (d == 4 && sprite->x < x0) ||
                        (d == 6 && sprite->x > x0);
        // A sliding bomb that gained no ground has hit something and goes off at once, whatever
        // its fuse says.
        if (!advanced) doExplode();
    }
    // 4. A bomb-kicking rat touching a bomb at rest kicks it.
    if (speed == 0 && !exploded() && !isDynamite && game) {
        // Walks a copy, since a kick may change the game's list.
        auto fighters = game->fighters;
        for (auto& f : fighters) {
            auto* rat = dynamic_cast<monsters::Rat*>(f.get());
            if (!rat || !rat->Entity::hit(this) || !rat->isRatBomb || isMoving) continue;
            Mob::sound(this, "sfxBank/mobs/rat_kick_bomb.ogg");
            // Set before the delay, so a second rat does not kick the same bomb while the first
            // kick is pending.
            isMoving = true;
            rat->pushBomb();
            rt::Ref<Bomb> self(this);
            int32_t dir = rat->sprite->dir;
            // The push follows the kick by 0.3 on the game's queue. The rat's facing is taken now,
            // as the rat may have turned by then.
            game->event->wait(0.3, [self, dir] {
                if (!self->isRemoved() && !self->exploded()) self->pushed(dir);
            });
        }
    }
    // 5. Who walked off the bomb may no longer pass through it.
    collideList.erase(std::remove_if(collideList.begin(), collideList.end(),
                                     [this](auto& e) { return !e->collide(this); }),
                      collideList.end());
    // 6. Fuse.
    time += dt / 60;
    if (time > 1.5 && !isShaking) shake();
    // Three red flashes of a tenth of a second in the last half second: red at 1.55, plain at
    // 1.65.
    bool red = !exploded() && ((time > 1.5 && time < 1.6) || (time > 1.7 && time < 1.8) || (time > 1.9 && time < 2.0));
    sprite->set_colorAdd(rt::create<h3d::Vector>(red ? 0.5 : 0, 0, 0, 0));
    // 7.
    if (time > 2 && !exploded() && speed <= 0) doExplode();
    // 8. The flames.
    if (!exploded()) return;
    if (explode->empty()) return remove();
    // Advancing a piece to its end runs its handler, which erases it from `explode`; walking the
    // list itself would break the loop.
    auto pieces = *explode;
    for (auto& p : pieces) {
        p->pause = false;
        p->advance(dt / 60);
        p->pause = true;
    }
    pieces = *explode;  // those still playing
    for (auto& p : pieces) {
        if (isDynamite) {
            sprite->set_x(p->x / 16);
            sprite->set_y(p->y / 16);
        } else {
            // The bomb's sprite is moved onto each flame in turn, so the ordinary hit tests
            // against `this` measure that flame. A piece for cell (3, 5) lies at pixel (48, 94)
            // and gives the point (3.5, 5.95). After this loop the sprite no longer marks the
            // bomb's spot; ix and iy do for an ordinary bomb.
            sprite->set_x(std::floor(p->x / 16) + 0.5);
            sprite->set_y(std::floor((p->y - 14) / 16) + 0.95);
        }
        if (!game) continue;
        // a. Dynamite lying on the ground under the flame goes off.
        auto all = game->entities;
        for (auto& e : all) {
            auto* d = dynamic_cast<active::Dynamite*>(e.get());
            if (d && !d->isRemoved() && d->sprite->get_z() <= 0 && d->hit(this)) d->doExplode();
        }
        auto fighters = game->fighters;
        for (auto& f : fighters) {
            double ddx = f->sprite->x - sprite->x, ddy = f->sprite->y - sprite->y;
            // Skips fighters 7 tiles or more from this flame before the costlier tests.
            if (ddx * ddx + ddy * ddy >= 49 || f->isRemoved() || !f->canBeHit()) continue;
            if (std::find(hitList.begin(), hitList.end(), f) != hitList.end()) continue;
            bool touched = f.get() == game->hero.get() ? heroInFlame(*f) : f->hit(this);
            if (!touched) continue;
            // One list serves all pieces and updates, so a fighter standing in several flames is
            // hurt once per bomb.
            hitList.push_back(f);
            f->hurt(this, Const::defaultWeapon());
        }
    }
    if (explode->empty()) remove();
}

// The hero is in a flame when its point (at the foot of its cell) lies in his collision box, or,
// for a bomb's cell-sized pieces, when he stands in the piece's cell: the point alone misses a hero
// whose feet are higher in the cell, and the flame drawn over him would leave him whole.
bool Bomb::heroInFlame(Entity& hero) {
    if (hero.collide(nullptr, sprite->x, sprite->y)) return true;
    if (isDynamite) return false;
    // In 2D the height is taken off y to get the drawn position; a 3D sprite's y is used as it is.
    double feetY = hero.is3D ? hero.sprite->y : hero.sprite->y - hero.sprite->get_z();
    return std::floor(hero.sprite->x) == std::floor(sprite->x) && std::floor(feetY) == std::floor(sprite->y);
}

void Bomb::remove() {
    rt::Ref<Bomb> keep(this);
    removeShown();
    Actionable::remove();
}

// Clears the handlers first, as they hold references to the bomb. `explode` is emptied but not
// reset, so a removed bomb still counts as exploded.
void Bomb::removeShown() {
    if (cross) {
        cross->remove();
        cross = nullptr;
    }
    if (explode) {
        auto pieces = *explode;
        for (auto& p : pieces) {
            p->onAnimEnd = nullptr;
            p->remove();
        }
        explode->clear();
    }
}

void Bomb::releaseCallbacks() {
    removeShown();
    Actionable::releaseCallbacks();
    collideList.clear();
    hitList.clear();
}

// ---- variants

void CreeperBomb::construct(double x, double y) {
    Bomb::construct(true, false, x, y);
    sprite->remove();
    // Past the 2-second fuse, so the first update sets it off; the sprite is already gone, so only
    // the flames are seen.
    time = 3;
}

void DynamiteBomb::construct(double x, double y) {
    Bomb::construct(false, false, x, y + 1);
    sprite->remove();
    time = 3;
    // Must follow the base construct, which sets isDynamite to false and loads the small flames.
    isDynamite = true;
    // Cells of 32 pixels, centred on the position and standing on it; line therefore adds no
    // offset.
    explTiles = bomb_impl::cells("present/fx/dynamite_explosion.png", 32, -16, -32);
}

void DynamiteBomb::line(int32_t k, double x, double y) {
    drawn.push_back({k, rt::clampToInt(std::floor(x)), rt::clampToInt(std::floor(y))});
    addPiece(k, x * 16, y * 16);
}

void DynamiteBomb::doExplode(std::optional<int32_t> fromDir) {
    if (exploded()) return;
    rt::Ref<Bomb> keep(this);
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 2, 1.0);
    explode.emplace();
    if (game && game->hero) collideList.push_back(game->hero);
    Mob::sound(this, "sfxBank/fight/bomb_explode.wav");
    // The bounds grow to nearly the 2 by 2 tiles of a piece. They serve both the probes below and
    // the hit tests in update.
    collideBounds->set(-0.85, -1.7, 0.85, 0);
    hitBounds->set(-0.85, -1.7, 0.85, 0);
    sprite->remove();
    set_isCollide(false);
    line(0, sprite->x, sprite->y);
    if (maxDist < 3) return;
    map::Level* l = bomb_impl::levelOf(*this);
    std::vector<bool> blocked(4, false);
    for (size_t j = 0; j < 4; j++)
        if (fromDir && bomb_impl::DIRS[j] == *fromDir) blocked[j] = true;
    auto& b = *hitBounds;
    // Pieces are two tiles wide, so they stand two apart: maxDist 4 gives two rings, at 2 and 4
    // tiles, the second with the end pieces. Below 3 there is only the centre.
    for (int32_t i = 1; i <= maxDist - 2; i++) {
        for (size_t j = 0; j < 4; j++) {
            if (blocked[j]) continue;
            int32_t d = bomb_impl::DIRS[j];
            double px = sprite->x + 2 * i * bomb_impl::stepX(d), py = sprite->y + 2 * i * bomb_impl::stepY(d);
            // The probes only make what stands there react (bombs go off, monsters break).
            if (l) {
                double cx = px + (b.xMin + b.xMax) / 2, cy = py + (b.yMin + b.yMax) / 2;
                const double pts[9][2] = {{cx, cy},
                                          {px + b.xMin, py + b.yMin},
                                          {px + b.xMax, py + b.yMin},
                                          {px + b.xMin, py + b.yMax},
                                          {px + b.xMax, py + b.yMax},
                                          {px + b.xMin / 2, py + b.yMin / 2},
                                          {px + b.xMax / 2, py + b.yMin / 2},
                                          {px + b.xMin / 2, py + b.yMax / 2},
                                          {px + b.xMax / 2, py + b.yMax / 2}};
                // The answers are dropped, so walls do not stop these arms. Only a HalfBottom cell
                // at the piece's centre does, in any direction, and that piece is not drawn.
                for (auto& pt : pts) l->fcollide(pt[0], pt[1], this, true);
                if (bomb_impl::isKind(l, cx, cy, "HalfBottom")) {
                    blocked[j] = true;
                    continue;
                }
            }
            line(bomb_impl::armKind(d) + (i == maxDist - 2 ? 4 : 0), px, py);
        }
    }
}

// ---- the hero's bomb actions

void Bomb::putBomb(Entity* hero, double x, double y) {
    // x and y name the tile's corner; the bomb goes to its centre. An occupied tile gets no bomb.
    if (!hero || !hero->game || !hero->game->level) return;
    if (hero->game->level->fcollide(x + 0.5, y + 0.5, nullptr, true)) return;
    rt::create<Bomb>(false, false, x + 0.5, y + 0.5);
}

// Throws nothing when the hero overlaps another fighter, or faces down from a HalfBottom cell.
std::vector<int32_t> Bomb::launchBomb(Entity* hero) {
    std::vector<int32_t> thrown;
    if (!hero || !hero->game || !hero->game->level) return thrown;
    Game& g = *hero->game;
    map::Level& l = *g.level;
    for (auto& f : g.fighters)
        if (f.get() != hero && hero->collide(f.get())) return thrown;
    double hx = hero->sprite->x, hy = hero->sprite->y;
    int32_t d = hero->sprite->dir;
    if (bomb_impl::isKind(&l, hx, hy, "HalfBottom") && d == 9) return thrown;
    // The boss zone: the last anchor named "zoneBoss2...".
    double zx = 0, zy = 0, zw = -1, zh = -1;
    for (auto& t : l.triggers) {
        if (!t->is(::Action::Anchor)) continue;
        rt::Value name = t->param(0);
        if (name.isString() && name.asString().utf8().rfind("zoneBoss2", 0) == 0)
            zx = t->x, zy = t->y, zw = t->width, zh = t->height;
    }
    bool inZone = zw >= 0 && hx >= zx && hx <= zx + zw && hy >= zy && hy <= zy + zh;
    int32_t dx = bomb_impl::stepX(d), dy = bomb_impl::stepY(d);
    double bx = std::floor(hx) + 0.5, by = std::floor(hy) + 0.5;
    // j = 0 is the hero's own cell. With cells 0 to 3 free and a wall at 4, the result is 0, 1, 2,
    // 3.
    for (int32_t j = 0; j < 8; j++) {
        double cx = bx + j * dx, cy = by + j * dy;
        bool half = bomb_impl::isKind(&l, cx, cy, "HalfBottom");
        bool free = !l.fcollide(cx, cy, nullptr, true);
        if (inZone) {
            double ixz = std::floor(hx) + j * dx, iyz = std::floor(hy) + j * dy;
            // Inside the zone, cells beyond its edge are skipped, and only collide() ends the
            // line, not fcollide().
            if (ixz < zx || ixz > zx + zw || iyz < zy || iyz > zy + zh) continue;
            if (half && free) {
                thrown.push_back(j);
                if (d == 9) break;
                continue;
            }
            if (l.collide(cx, cy)) break;
            thrown.push_back(j);
            continue;
        }
        if (half && free) {
            thrown.push_back(j);
            if (d == 9) break;
            continue;
        }
        if (!free) break;
        thrown.push_back(j);
    }
    rt::Ref<Entity> h(hero);
    for (int32_t j : thrown) {
        double tx = bx + j * dx, ty = by + j * dy;
        // Each bomb leaves after its own short random delay, from the cell the hero is in by then,
        // but to the target fixed at the throw.
        hero->event->wait(hxd::Math::random() / 10, [h, tx, ty] {
            if (h->isRemoved()) return;
            auto b = rt::create<Bomb>(false, false, std::floor(h->sprite->x) + 0.5, std::floor(h->sprite->y) + 0.5);
            b->launched(true, tx, ty);
        });
    }
    return thrown;
}

}  // namespace ent::z::fx
