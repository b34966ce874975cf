/*
 * Drops a heavy ally figure ahead of the caller and turns its landing into expanding rings that
 * hurt fighters and trigger actionable entities. construct places the figure, the end of the
 * appearance effect starts the 2D or 3D fall by era, and the landing creates one ring, plus five
 * more around it at level 1. Each VadidRing is shared by several queued callbacks that grow or
 * animate it, strike through ringStrike and move its dust. They signal one another by setting the
 * ring's fields to null, and the ring is marked ended once both its picture and its dust are gone.
 */
#include "ent/z/fx/VadidPower.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/PackPictures.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/Invocation.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "rt/ClassCast.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::fx {

QV_REFLECT(ent::z::fx::VadidRing, "ent.z.fx.VadidRing") {}
QV_REFLECT(ent::z::fx::VadidPower, "ent.z.fx.VadidPower") {}

using hxd::Math;

namespace vadid_power {
namespace {

// Compares by identity, so two different entities never count as the same target.
bool in(const std::vector<rt::Ref<Entity>>& list, Entity* e) {
    return std::any_of(list.begin(), list.end(), [e](const rt::Ref<Entity>& r) { return r.get() == e; });
}

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

}  // namespace
}  // namespace vadid_power

using namespace vadid_power;

void VadidPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, std::optional<bool> tactics,
                           rt::Callback<void()> end, double x, double y, double rotation) {
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    hitted.clear();
    isTactics = tactics.value_or(false);
    onEnd = std::move(end);
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Vadid"), isTactics, onEnd);
        return;
    }
    RestrictTime era = Entity::era();
    vadid = makeFigure("Vadid", x, y);
    // The figure always faces the same way; the caller's rotation only decides where it lands.
    vadid->targetRotation = M_PI / 2;
    vadid->set_rotation(M_PI / 2);
    auto& sp = *vadid->sprite;
    double d = era == RestrictTime::Past ? 1.5 : 2.5;
    sp.set_x(x + d * std::cos(rotation));
    sp.set_y(y + d * std::sin(rotation));
    if (era == RestrictTime::Futur) {
        // The height is probed at the spot the figure was just moved to, so x and y have to be set
        // first. The animation stays at speed 0 until powerPlay3D brings the figure near the
        // ground.
        sp.set_z(getHeight(sp.x, sp.y) + 5);
        Sprite::PlayOptions o;
        o.loop = false;
        o.speed = 0;
        o.smooth = false;
        vadid->play(rt::String("power"), o);
        vadid->noRecal = true;
    } else {
        sp.set_z(era == RestrictTime::Past ? 3.0 : 4.0);
        Sprite::PlayOptions o;
        o.loop = false;
        vadid->play(rt::String("powerFall"), o);
    }
    vadid->set_isCollide(false);
    fx = rt::create<AllyFx>(vadid, false, Const::LAYER_HERO + 1, 7.0);
    rt::Ref<VadidPower> self(this);
    fx->fxAppear([self] {
        if (Entity::era() == RestrictTime::Futur)
            self->powerPlay3D();
        else
            self->powerPlay2D();
    });
}

// Ground height at a point, probed from 1000 downwards. The same 1000 stands for "no ground",
// whether the level hands it back or there is no level, and the hero's height, or 0 without a
// hero, is used instead. The exact comparison holds because the value is passed through unchanged.
double VadidPower::getHeight(double x, double y) {
    double h = game && game->level ? game->level->getHeight(x, y, 1000) : 1000;
    if (h == 1000) return game && game->hero && game->hero->sprite ? game->hero->sprite->get_z() : 0;
    return h;
}

// Tests a circle centred at (u, v) against a box in the same coordinates; touching counts as a
// hit. The first line rejects centres outside the box grown by r, and the corner tests then trim
// that grown box to round corners. For a box from 0 to 1 on both axes and r 0.5, the centre (1.4,
// 1.4) passes the first line but misses, since 0.16 + 0.16 is more than 0.25, while (1.3, 1.3)
// hits with 0.18.
bool VadidPower::circleBox(double u, double v, double xMin, double yMin, double xMax, double yMax, double r) {
    if (u < xMin - r || u > xMax + r || v < yMin - r || v > yMax + r) return false;
    auto far = [r](double du, double dv) { return du * du + dv * dv > r * r; };
    if (u < xMin && v < yMin && far(u - xMin, v - yMin)) return false;
    if (u > xMax && v < yMin && far(u - xMax, v - yMin)) return false;
    if (u < xMin && v > yMax && far(u - xMin, v - yMax)) return false;
    if (u > xMax && v > yMax && far(u - xMax, v - yMax)) return false;
    return true;
}

// The hero is never a target. Hit bounds are relative to the entity, so the circle's centre is
// shifted into the entity's coordinates before the test. Fighters must also agree through
// canBeHit, while other entities need only the overlap.
bool VadidPower::checkHit(Entity* e, double x, double y, double r) {
    if (!e || (game && e == game->hero.get())) return false;
    auto& b = *e->hitBounds;
    if (!circleBox(x - e->sprite->x, y - e->sprite->y, b.xMin, b.yMin, b.xMax, b.yMax, r)) return false;
    auto* f = rt::classCast<FighterBase>(e);
    return !f || f->canBeHit();
}

// Strikes what the falling figure itself touches. powerPlay3D calls it on every tick of the fall,
// so hitted is what limits each entity to one strike.
void VadidPower::vadidHit() {
    if (!game) return;
    // The platform style's rocks and boxes, by class name: none is built in this mode yet.
    static const char* const KINDS[] = {"ent.p.objects.Rock", "ent.p.objects.Box", "ent.p.objects.BigBox",
                                        "ent.p.objects.BigRock"};
    // The loop walks a copy, so the game's list may change while entities are being hurt.
    std::vector<rt::Ref<Entity>> list = game->entities;
    for (auto& e : list) {
        rt::String cls = e->getClass()->name();
        if (std::none_of(std::begin(KINDS), std::end(KINDS), [&](const char* k) { return cls == rt::String(k); }))
            continue;
        if (in(hitted, e.get()) || !e->collide(vadid.get())) continue;
        auto dmg = rt::create<PowerDamage>(rt::String("Vadid"), level, vadid->sprite->x, vadid->sprite->y);
        if (auto* f = rt::classCast<FighterBase>(e.get())) f->hurt(dmg.get(), Entity::defaultWeapon(0.7));
        hitted.push_back(e);
    }
}

void VadidPower::powerPlay2D() {
    if (!game) return;
    double acc = Entity::era() == RestrictTime::Past ? 0.03 : 0.05;
    // Starting from zero, the first tick does not move the figure. At dt 1 the fall from 3.0 with
    // acceleration 0.03 takes 15 ticks, and the one from 4.0 with 0.05 takes 14; the tick after
    // that finds the height at exactly 0 and lands.
    auto fall = std::make_shared<double>(0);
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    game->event->waitUntil([self, at, acc, fall](double dt) {
        if (self->game->level != at || self->vadid->isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        auto& s = *self->vadid->sprite;
        double h = s.get_z();
        if (h > 0) {
            s.set_z(h - std::min(h, *fall * dt));
            *fall += acc * dt;
            return false;
        }
        self->landed2D();
        return true;
    });
}

void VadidPower::landed2D() {
    auto& f = *vadid;
    sound(&f, "sfxBank/powers/vadid.ogg");
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = 2;
    f.play(rt::String("power"), o);
    if (game->scroll) game->scroll->shake(vadid, 2, 0.5);
    rt::Ref<VadidPower> self(this);
    double x = f.sprite->x, y = f.sprite->y;
    // The landing spot is captured now, so the ring opens there even if the figure moves in the
    // meantime. The target scale is 1 at level 0 and 1.3 at level 1.
    game->event->wait(0.1, [self, x, y] { self->powerFx2D(1 + 0.3 * self->level, x, y); });
    if (level == 1) levelRings(false);
    game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
}

// Spawns five smaller rings around the figure, 72 degrees apart from a random starting angle, each
// after its own delay of 0.15 to 0.4. The calls share one list of angles and take a random one out
// of it, so every direction is used once but in no fixed order.
void VadidPower::levelRings(bool is3D) {
    double phase = Math::srand(M_PI);
    auto angles = std::make_shared<std::vector<double>>();
    for (int k = 0; k < 5; k++) angles->push_back(phase + 2 * M_PI / 5 * k);
    double D = is3D ? 3 : Entity::era() == RestrictTime::Present ? 3 : 2;
    double x = vadid->sprite->x, y = vadid->sprite->y;
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    for (int k = 0; k < 5; k++)
        game->event->wait(Math::random() * 0.25 + 0.15, [self, at, angles, D, x, y, is3D] {
            if (self->game->level != at || angles->empty()) return;
            // The cap keeps the index valid even if the random factor came out as 1.
            size_t i = std::min(angles->size() - 1, size_t(Math::random() * double(angles->size())));
            double a = (*angles)[i];
            angles->erase(angles->begin() + std::ptrdiff_t(i));
            double dist = Math::random() * 0.25 + D;
            if (is3D)
                self->powerFx3D(0.9, x + dist * std::cos(a), y + dist * std::sin(a));
            else
                self->powerFx2D(0.8, x + dist * std::cos(a), y + dist * std::sin(a));
        });
}

// Applies one tick of a ring's strike to everything within R of (cx, cy). ring.hits belongs to the
// ring, so one ring strikes a target once while overlapping rings can each strike it. Damage is
// given the figure's position as its origin, not the ring's centre.
void VadidPower::ringStrike(VadidRing& ring, double cx, double cy, double R, bool is3D) {
    double vx = vadid->sprite->x, vy = vadid->sprite->y;
    std::vector<rt::Ref<FighterBase>> fighters = game->fighters;
    for (auto& f : fighters) {
        if (f->isRemoved() || in(ring.hits, f.get())) continue;
        if (is3D && f->getClass()->name() == rt::String("ent.p.monsters.BlueShell")) {
            // The platform style's blue shell is not hurt: one within 6 units is knocked over.
            if (std::hypot(f->sprite->x - vx, f->sprite->y - vy) < 6) {
                f->scriptSpecial(rt::String("impact"), rt::Value(), nullptr);
                ring.hits.push_back(rt::Ref<Entity>(f.get()));
            }
            continue;
        }
        if (!checkHit(f.get(), cx, cy, R)) continue;
        // Life is compared before and after, so the block sound plays in 2D both for a fighter
        // immune to this power and for one whose life the blow left unchanged. Such a fighter
        // still joins ring.hits, which keeps the sound from repeating every tick.
        int32_t life = f->life;
        if (is3D || f->canPowerHit(rt::String("Vadid"))) {
            auto dmg = rt::create<PowerDamage>(rt::String("Vadid"), level, vx, vy);
            f->hurt(dmg.get(), Entity::defaultWeapon(0.7));
        }
        if (!is3D && f->life == life) sound(f.get(), "sfxBank/fight/hit_block.wav");
        ring.hits.push_back(rt::Ref<Entity>(f.get()));
    }
    std::vector<rt::Ref<Entity>> ents = game->entities;
    for (auto& e : ents) {
        auto* a = rt::classCast<Actionable>(e.get());
        if (!a || e->isRemoved() || in(ring.hits, a) || !checkHit(a, cx, cy, R)) continue;
        // An actionable is recorded only when it accepts the power; one that refuses is asked
        // again on the next tick while the ring covers it.
        if (a->powerAction(rt::String("Vadid"), level, [] {})) ring.hits.push_back(e);
    }
}

// Builds a 2D ring at a position in level cells and queues its growth, its strike and its dust as
// separate callbacks. Returns null when there is no 2D root to draw on. The radius is the
// picture's final scale, not a distance.
rt::Ref<VadidRing> VadidPower::powerFx2D(std::optional<double> radius_, double x, double y) {
    if (!game || !game->level || !game->level->root2d) return nullptr;
    auto ring = rt::create<VadidRing>();
    rings.push_back(ring);
    double radius = radius_.value_or(1.0);
    ring->radius = radius, ring->x = x, ring->y = y;
    double cell = game->level->cellSize;
    bool past = Entity::era() == RestrictTime::Past, present = !past;
    auto tile = packTile(past ? "past/fx/vadid_power.png" : "present/fx/vadid_power.png");
    if (!tile) tile = h2d::Tile::fromColor(0xFFFFFF, int(4 * cell), int(4 * cell), 0);
    double imageH = tile->height;
    tile = tile->center();
    auto& cb = *vadid->collideBounds;
    double h = cb.yMax - cb.yMin;
    ring->ring = rt::create<h2d::Bitmap>(tile);
    ring->ring->set_x(x * cell);
    ring->ring->set_y((y - 0.5 * h) * cell);
    ring->ring->setScale(0);
    game->level->root2d->add(ring->ring, Const::LAYER_HERO + 1);
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    // Growth and fade.
    game->event->waitUntil([self, ring, at, radius](double dt) {
        // This is a reference to the ring's own field, so setting it to null also tells the strike
        // and dust callbacks that the picture is gone.
        auto& b = ring->ring;
        if (!b) return true;
        if (self->game->level != at) {
            b->remove();
            b = nullptr;
            return true;
        }
        // Each unit of dt closes a fifth of the remaining gap to the final scale. For radius 1 at
        // dt 1 the scale passes 0.9 on the 11th tick, and the fade then takes about 12 more.
        double s = b->scaleX + (radius - b->scaleX) * 0.2 * dt;
        b->setScale(s);
        if (s > radius - 0.1) {
            if (!b->color) b->color = rt::create<h3d::Vector>(1, 1, 1, 1);
            b->color->w -= dt / 12;
            if (b->color->w < 0) {
                b->remove();
                b = nullptr;
                return true;
            }
        }
        return false;
    });
    // Strike.
    game->event->waitUntil([self, ring, radius, cell, imageH](double) {
        // There is no level check here: on a change of level the growth callback clears the
        // picture, and that ends this callback too.
        auto& b = ring->ring;
        if (!b) return true;
        // A tick longer than 5 would carry the scale past its target; no strike is made while it
        // is over.
        if (b->scaleX > radius) return false;
        // Converts the drawn size to cells, so the reach grows with the picture. An image 64 high
        // with cells of 16 reaches 2 cells at full scale and 1 cell at scale 0.5. Strikes go on
        // during the fade as well.
        double R = std::floor(imageH / 2) / cell * b->scaleX;
        self->ringStrike(*ring, b->x / cell, b->y / cell, R, false);
        return false;
    });
    // Dust.
    auto dustTile = packTile("past/fx/color_test.png");
    dustTile = dustTile ? dustTile->sub(0, 0, 1, 1) : h2d::Tile::fromColor(0xFFFFFF);
    ring->dustBatch = rt::create<h2d::SpriteBatch>(dustTile);
    ring->dustBatch->set_x(ring->ring->x);
    ring->dustBatch->set_y(ring->ring->y);
    game->level->root2d->add(ring->dustBatch, Const::LAYER_HERO);
    double phases[3];
    for (double& p : phases) p = Math::random() * 2 * M_PI;
    int n = past ? 250 : 400;
    ring->dust.reserve(size_t(n));
    for (int i = 0; i < n; i++) {
        // About a third of the specks gather in three narrow jets, within 0.05 radian of a shared
        // angle and 1.7 times as fast; the rest spread evenly in all directions.
        bool follows = Math::random() < 0.35;
        double a = follows ? phases[std::min(2, int(Math::random() * 3))] + Math::srand(0.05) : Math::random() * 2 * M_PI;
        double sp = Math::random() * 0.18 * radius + 0.01;
        if (follows) sp *= 1.7;
        if (present) sp *= 1.5;
        double start = Math::random() * 0.8 * cell;
        auto e = ring->dustBatch->alloc(dustTile);
        e->x = std::cos(a) * start;
        e->y = std::sin(a) * start;
        // Taking the smaller of two draws keeps strong tints rare: only one speck in four gets
        // more than 1.5 added.
        e->g += std::min(3 * Math::random(), 3 * Math::random());
        ring->dust.push_back({e, sp, a});
    }
    game->event->waitUntil([ring, self, at, cell](double dt) {
        auto& list = ring->dust;
        // Emptying the list on a change of level sends the callback straight into the clean-up
        // below.
        if (self->game->level != at) list.clear();
        if (list.empty()) {
            if (ring->dustBatch) ring->dustBatch->h2d::Sprite::remove();
            ring->dustBatch = nullptr;
            // The dust may run out before the picture does, so the callback keeps polling until
            // both are gone and only then marks the ring ended.
            if (!ring->ring) {
                ring->ended = true;
                return true;
            }
            return false;
        }
        for (size_t i = 0; i < list.size();) {
            auto& d = list[i];
            d.bmp->x += std::cos(d.a) * d.sp * cell * dt;
            d.bmp->y += std::sin(d.a) * d.sp * cell * dt;
            d.sp *= std::pow(0.9, dt);
            // A speck starts to fade only once it has slowed below 0.05, so the slowest ones fade
            // from the start and the jets last longest.
            if (d.sp < 0.05) d.bmp->a -= 0.08 * dt;
            if (d.bmp->a <= 0) {
                d.bmp->remove();
                // The last speck fills the gap, which avoids shifting the list. The index stays
                // put so that the moved speck is still processed in this tick; the order of specks
                // has no meaning.
                list[i] = std::move(list.back());
                list.pop_back();
                continue;
            }
            i++;
        }
        return false;
    });
    return ring;
}

void VadidPower::powerPlay3D() {
    if (!game) return;
    vadid->zAcc = 0.01;
    // The landing height is measured once, before the fall, and is not updated if the ground
    // changes on the way down.
    double ground = getHeight(vadid->sprite->x, vadid->sprite->y);
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    game->event->waitUntil([self, at, ground](double dt) {
        auto& f = *self->vadid;
        if (self->game->level != at || f.isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        self->vadidHit();
        auto& s = *f.sprite;
        s.set_z(s.get_z() - f.zAcc * dt);
        if (s.get_z() > ground) {
            // The paused animation starts in the last 2.5 units so that it plays around the
            // impact. At dt 1 a fall from 5 above the ground gets there on the 11th tick and lands
            // on the 15th.
            if (s.get_z() < ground + 2.5) s.set_currentSpeed(1);
            f.zAcc += 0.05 * dt;
            return false;
        }
        s.set_z(ground);
        // construct set noRecal for the fall; it is cleared only after the height has been put
        // exactly on the ground.
        f.noRecal = false;
        if (self->game->scroll) self->game->scroll->shake(self->vadid, 0.2, 0.4);
        sound(&f, "sfxBank/powers/vadid.ogg");
        self->powerFx3D(1 + 0.5 * self->level, s.x, s.y);
        if (self->level == 1) self->levelRings(true);
        self->game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
        return true;
    });
}

// Builds a 3D ring from an animated model and a burst of particles, each run by its own callback.
// Returns null without a level. The ring takes its height from the figure, so it has to be called
// while the figure is at the height wanted.
rt::Ref<VadidRing> VadidPower::powerFx3D(std::optional<double> radius_, double x, double y) {
    if (!game || !game->level) return nullptr;
    auto ring = rt::create<VadidRing>();
    rings.push_back(ring);
    double radius = radius_.value_or(1.0);
    ring->radius = radius, ring->x = x, ring->y = y;
    auto m = rt::create<Sprite3d>(EntityKind::of(FxKind::FxVadidPower));
    ring->model = m;
    m->set_x(x);
    m->set_y(y);
    m->set_z(vadid->sprite->get_z() + 0.1);
    // Only a radius of exactly 1, as in the level 0 landing, gets the fixed angle; the other rings
    // are turned at random.
    m->set_rotation(radius == 1 ? M_PI / 4 : M_PI / 4 + Math::srand(M_PI));
    Sprite::PlayOptions o;
    o.loop = false;
    // The ring owns the model, and the model needs this callback until its animation ends, so a
    // counted reference back to the ring would tie the two in a loop. The bare pointer relies on
    // the ring being kept alive by the rings list.
    VadidRing* raw = ring.get();
    o.onEnd = [raw] {
        if (raw->model) raw->model->remove();
        raw->model = nullptr;
    };
    m->play(rt::String(""), o);
    m->setScale(radius);
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    bool platform = game->mode == Game::Platform;
    game->event->waitUntil([self, ring, at, radius, x, y, platform](double) {
        auto& mm = ring->model;
        if (mm && self->game->level != at) {
            mm->remove();
            mm = nullptr;
        }
        if (!mm) return true;
        // The ring strikes only during the first 60 percent of its animation: with 50 frames, up
        // to but not including frame 30. Returning false keeps the callback polling, because it
        // also has to remove the model if the level changes.
        if (mm->get_currentFrame() >= 0.6 * mm->get_frameCount()) return false;
        // The model's height sets the reach, so a height of 5 at radius 1 gives 2. Without an
        // object or with empty bounds the reach falls back to 0.4 times the radius.
        double R = radius * 0.4;
        if (mm->obj) {
            auto b = mm->obj->getBounds();
            if (b && b->zMax > b->zMin) R = (b->zMax - b->zMin) * 0.4 * radius;
        }
        self->ringStrike(*ring, x, platform ? y - 1 : y, R, true);
        return false;
    });
    ring->parts = ::ent::fx::fxParticles(*game, "futur/fx/menossp01/part01.png", true);
    double phases[3];
    for (double& p : phases) p = Math::srand(1) * M_PI;
    double z0 = m->get_z();
    if (ring->parts)
        for (int i = 0; i < 100; i++) {
            auto* p = ring->parts->alloc();
            // The particle's three velocity fields are used in polar form here: fx is the
            // horizontal speed, fy the heading in radians and fz the vertical speed. The update
            // callback below reads them the same way.
            p->fx = Math::random() * 0.25 * radius + 0.02;
            p->fy = Math::random() * 2 * M_PI;
            p->fz = Math::random() * 0.15;
            if (Math::random() < 0.5) {
                p->fx *= 1.7;
                p->fy = phases[std::min(2, int(Math::random() * 3))] + Math::srand(0.05);
            }
            double r2 = 0.2 * Math::random();
            p->x = x + r2 * std::cos(p->fy);
            p->y = y + r2 * std::sin(p->fy);
            p->z = z0 + Math::random() * 0.5;
            p->size = Math::random() * 0.4 + 0.2;
        }
    game->event->waitUntil([self, ring, at](double dt) {
        auto& P = ring->parts;
        if (P && self->game->level != at) {
            P->remove();
            P = nullptr;
        }
        bool any = false;
        if (P) {
            for (auto* p = P->head; p;) {
                // The next particle is fetched first because the current one may be removed before
                // the loop moves on.
                auto* next = p->next;
                p->x += p->fx * std::cos(p->fy) * dt;
                p->y += p->fx * std::sin(p->fy) * dt;
                p->z += p->fz * dt;
                double g = self->getHeight(p->x, p->y);
                if (p->z < g) {
                    // A particle that sinks below the ground is put just above it and its vertical
                    // speed is reversed at half strength, so each bounce is lower.
                    p->z = g + 0.01;
                    p->fz = -0.5 * p->fz;
                }
                p->fz -= 0.01 * dt;
                p->fx *= std::pow(0.95, dt);
                p->size *= std::pow(0.95, dt);
                p->r -= 0.01 * dt, p->g -= 0.01 * dt, p->b -= 0.01 * dt;
                // Fading waits until the particle has shrunk below 0.1. At dt 1 and a shrink of 5
                // percent per tick, a size of 0.2 gets there in 14 ticks and one of 0.6 in 35.
                if (p->size < 0.1) p->a -= 0.08 * dt;
                if (p->a <= 0) p->remove();
                else any = true;
                p = next;
            }
            if (!any) {
                P->remove();
                P = nullptr;
            }
        }
        // The model and the particles end independently, and the ring counts as ended only when
        // neither is left. If no particle system was created, this waits for the model alone.
        if (!ring->model && !P) {
            ring->ended = true;
            return true;
        }
        return false;
    });
    return ring;
}

}  // namespace ent::z::fx
