/*
 * Plays the three allies' powers: Rariza drops and fires a fan of bolts, Deza dashes through with
 * a slash, Vadid falls to the ground and sends out shock waves. At level 2 a power hands over to
 * Invocation and stops there; otherwise it places a figure near the owner and lets AllyFx start
 * the play, whose last step calls fxDisappear. The work runs in steps on the game's event queue,
 * each holding what it uses and testing that the figure or the map still stands. Here `level` is
 * the strength of the power, while `game->level` is the map.
 */
#include "ent/p/fx/AllyPowers.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "ent/PackPictures.h"
#include "ent/fx/FxParticles.h"
#include "ent/fx/Invocation.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/objects/Props.h"
#include "ent/p/projectiles/AllyShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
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
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p::fx {

QV_REFLECT(ent::p::fx::RarizaPower, "ent.p.fx.RarizaPower") {}
QV_REFLECT(ent::p::fx::DezaPower, "ent.p.fx.DezaPower") {}
QV_REFLECT(ent::p::fx::VadidPower, "ent.p.fx.VadidPower") {}

using hxd::Math;

namespace {

// Compares by identity, so two equal-looking entities remain distinct.
bool in(const std::vector<rt::Ref<Entity>>& list, Entity* e) {
    return std::any_of(list.begin(), list.end(), [e](const rt::Ref<Entity>& r) { return r.get() == e; });
}

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

Sprite::PlayOptions held(bool smooth = false) {
    // Starts an animation frozen on its first frame; the play later sets it going with
    // set_currentSpeed.
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = 0;
    o.smooth = smooth;
    return o;
}

}  // namespace

// ---- placement

bool AllyPlace::levelIs(const char* id) {
    Game* g = Game::inst.get();
    return g && g->level && g->level->id() == rt::String(id);
}

bool AllyPlace::autoRunner() {
    Game* g = Game::inst.get();
    // levelIs comes first because it also proves that the game and its level exist.
    return levelIs("CapitalRunner") && g->level->hasFlag(3);
}

double AllyPlace::xAxis() {
    Game* g = Game::inst.get();
    return g && g->keys ? g->keys->down.xAxis : 0;
}

bool AllyPlace::ownerLeft(Entity* owner) {
    // Direction 4 means left, here and in the sprite's dir. A null owner counts as facing right.
    if (auto* h = rt::classCast<Hero>(owner)) return h->lastLR == 4;
    // The top-down hero in forced platform play: its sprite's facing.
    return owner && owner->sprite && owner->sprite->dir == 4;
}

double AllyPlace::facing(Entity* owner) {
    // An angle in radians, 0 for right and pi for left. The auto-runner forces right; elsewhere a
    // pushed stick beats the owner's facing, except in BigThing, where the stick is ignored.
    if (autoRunner()) return 0;
    if (!levelIs("BigThing")) {
        double ax = xAxis();
        if (ax < 0) return M_PI;
        if (ax > 0) return 0;
    }
    return ownerLeft(owner) ? M_PI : 0;
}

rt::Ref<Npc> AllyPlace::figure(const char* name, Entity* owner) {
    double x = owner && owner->sprite ? owner->sprite->x : 0, y = owner && owner->sprite ? owner->sprite->y : 0;
    auto npc = z::fx::makeFigure(name, x, y);
    npc->set_isCollide(false);
    return npc;
}

// ---- Rariza

void RarizaPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, rt::Callback<void()> onEnd) {
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    // onEnd is passed on only here, and no figure or fx exists on this path.
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Rariza"), false, onEnd);
        return;
    }
    rariza = AllyPlace::figure("Rariza", owner.get());
    RestrictTime era = Entity::era();
    auto& sp = *rariza->sprite;
    auto& o = *owner->sprite;
    // Outside the third era the drop is a height in z, 4 or 2 cells, brought down to 0 by
    // powerPlay2D. The third era takes the owner's z as its depth and falls along y instead.
    sp.set_z(era == RestrictTime::Futur ? o.get_z() : era == RestrictTime::Present ? 4 : 2);
    double rot = AllyPlace::facing(owner.get());
    rariza->targetRotation = rot;
    rariza->set_rotation(rot);
    double K = era == RestrictTime::Futur ? 1 : 2;
    sp.set_x(o.x + std::cos(rot) * K);
    sp.set_y(o.y + std::sin(rot) * K);
    auto opts = held();
    Sprite* raw = rariza->sprite.get();
    // Freezes the last frame when the attack ends. The raw pointer keeps the callback from owning
    // the very sprite it is played on.
    opts.onEnd = [raw] { raw->set_currentSpeed(0); };
    rariza->play(rt::String(era == RestrictTime::Futur ? "special_attack01" : "attack"), opts);
    rariza->noRecal = true;
    // The fall is moved by hand in the play, so gravity must not add to it.
    rariza->allowGravity = false;
    rariza->set_isCollide(false);
    fx = rt::create<AllyFx>(rariza, Ally::Rariza);
    rt::Ref<RarizaPower> self(this);
    fx->fxAppear([self] {
        if (Entity::era() == RestrictTime::Futur)
            self->powerPlay3D();
        else
            self->powerPlay2D();
    });
}

std::vector<double> RarizaPower::fanAngles(int32_t level, double rotation) {
    std::vector<double> out;
    // The fan is symmetric around the facing. Level 0 gives 5 angles from -0.6 to 0.6 radians;
    // level 1 gives 11 angles from -1.75 to 1.75, a little more than a half circle.
    int n = level == 0 ? 2 : 5;
    double step = level == 0 ? 0.3 : 0.35;
    for (int i = -n; i <= n; i++) out.push_back(rotation + i * step);
    return out;
}

void RarizaPower::fire(bool is3D) {
    // Runs after a delay, so the figure may have gone since the landing that queued it.
    if (fx->gone()) return;
    auto& sp = *rariza->sprite;
    int S = z::fx::facingE(sp.dir);
    double c = is3D ? 0.5 : 0.2, d = is3D ? 1.2 : 0.2;
    for (double a : fanAngles(level, rariza->get_rotation())) {
        rt::create<projectiles::RarizaBolt>(level, rariza.get(), sp.x + S * c, sp.y - d, a);
        bolts++;
    }
}

void RarizaPower::powerPlay2D() {
    if (fx->gone()) return;
    rt::Ref<RarizaPower> self(this);
    game->event->wait(0.15, [self] {
        if (!self->fx->gone()) self->rariza->sprite->set_currentSpeed(2);
    });
    // Fall speed, starting at zero and shared between calls of the step. At whole frames the
    // present era covers its 4 cells in 8 moves (0.16 x 28 = 4.48) and the past its 2 cells in 7
    // (0.1 x 21 = 2.1).
    auto v = std::make_shared<double>(0);
    double acc = Entity::era() == RestrictTime::Past ? 0.1 : 0.16;
    game->event->waitUntil([self, v, acc](double dt) {
        if (self->fx->gone()) return self->fx->removeFigure(), true;
        auto& s = *self->rariza->sprite;
        double z = s.get_z();
        if (z <= 0) {
            self->rariza->noRecal = false;
            sound(self->rariza.get(), "sfxBank/powers/rariza.ogg");
            // The bolts must come before the departure, because fire() does nothing once the
            // figure is gone.
            self->game->event->wait(0.15, [self] { self->fire(false); });
            self->game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
            return true;
        }
        // Taking off no more than what is left makes z end at exactly 0, which the landing test
        // sees on the next step.
        s.set_z(z - std::min(z, *v * dt));
        *v += acc * dt;
        return false;
    });
}

void RarizaPower::powerPlay3D() {
    if (fx->gone()) return;
    // Lands level with the game's hero, or on the spot when there is none. The target is read
    // once, so a hero who moves during the fall does not shift it.
    double target = game->hero && game->hero->sprite ? game->hero->sprite->y : rariza->sprite->y;
    rt::Ref<RarizaPower> self(this);
    game->event->wait(0.1, [self] {
        if (!self->fx->gone()) self->rariza->sprite->set_currentSpeed(1);
    });
    auto v = std::make_shared<double>(0);
    game->event->waitUntil([self, v, target](double dt) {
        if (self->fx->gone()) return self->fx->removeFigure(), true;
        auto& s = *self->rariza->sprite;
        if (s.y >= target) {
            s.set_y(target);
            self->rariza->noRecal = false;
            sound(self->rariza.get(), "sfxBank/powers/rariza.ogg");
            self->game->event->wait(0.4, [self] { self->fire(true); });
            self->game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
            return true;
        }
        // Capped by the distance left, so the figure stops on the target and does not sink past
        // it.
        s.set_y(s.y + std::min(*v * dt, target - s.y));
        *v += 0.16 * dt;
        return false;
    });
}

// ---- Deza

int DezaPower::dashSteps(double v, double f) {
    // Counts the moves of a dash that starts at v and keeps the share f per frame, with the same
    // 0.01 limit as the plays below. For 0.4 and 0.82 that is 19, for 0.6 and 0.82 it is 21, for
    // 0.3 and 0.89 it is 30. f must stay below 1, or a v of 0.01 or more would loop for ever.
    int n = 0;
    while (v >= 0.01) v *= f, n++;
    return n;
}

void DezaPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, rt::Callback<void()> onEnd) {
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Deza"), false, onEnd);
        return;
    }
    deza = AllyPlace::figure("Deza", owner.get());
    RestrictTime era = Entity::era();
    auto& sp = *deza->sprite;
    auto& o = *owner->sprite;
    sp.set_z(o.get_z());
    double rot = AllyPlace::facing(owner.get());
    deza->targetRotation = rot;
    deza->set_rotation(rot);
    // How far behind the owner the dash begins: a left-facing figure stands to the right. In the
    // past era it starts 0.6 behind, covers about 2.2 cells and ends roughly 1.6 ahead.
    double H = era == RestrictTime::Past ? 0.6 : era == RestrictTime::Present ? 1.0 : 2.0;
    sp.set_x(sp.dir == 4 ? o.x + H : o.x - H);
    sp.set_y(o.y);
    deza->play(rt::String("power"), held());
    deza->allowGravity = false;
    deza->set_isCollide(false);
    if (era == RestrictTime::Futur) sp.set_currentFrame(0.7 * sp.get_frameCount());
    fx = rt::create<AllyFx>(deza, Ally::Deza);
    rt::Ref<DezaPower> self(this);
    fx->fxAppear([self] {
        if (Entity::era() == RestrictTime::Futur)
            self->powerPlay3D();
        else
            self->powerPlay2D();
    });
}

namespace {
void slash(const rt::Ref<DezaPower>& self) {
    // Called 0.1 s into the dash, when the figure may already be gone; its position is read now,
    // so the slash starts where the dash has got to.
    if (self->fx->gone()) return;
    auto& f = *self->deza;
    sound(&f, "sfxBank/powers/deza.ogg");
    rt::create<projectiles::DezaSlash>(self->level, &f, f.sprite->x, f.sprite->y - 0.7);
    DezaPower::slashes++;
}
}  // namespace

void DezaPower::powerPlay2D() {
    if (fx->gone()) return;
    auto& sp = *deza->sprite;
    sp.set_currentSpeed(1.3);
    double sign = sp.dir == 4 ? -1 : 1;
    auto speed = std::make_shared<double>(Entity::era() == RestrictTime::Past ? 0.4 : 0.6);
    rt::Ref<DezaPower> self(this);
    game->event->waitUntil([self, sign, speed](double dt) {
        if (self->fx->gone()) return self->fx->removeFigure(), true;
        // Tested before the move, so the slowing dash has a definite end; without the limit the
        // speed would shrink towards zero and the figure would hardly leave.
        if (*speed < 0.01) {
            self->fx->fxDisappear();
            return true;
        }
        auto& s = *self->deza->sprite;
        s.set_x(s.x + sign * *speed * dt);
        *speed *= std::pow(0.82, dt);
        return false;
    });
    game->event->wait(0.1, [self] { slash(self); });
}

void DezaPower::powerPlay3D() {
    if (fx->gone()) return;
    deza->sprite->set_currentSpeed(0.6);
    auto speed = std::make_shared<double>(0.3);
    rt::Ref<DezaPower> self(this);
    game->event->waitUntil([self, speed](double dt) {
        if (self->fx->gone()) return self->fx->removeFigure(), true;
        if (*speed < 0.01) {
            self->fx->fxDisappear();
            return true;
        }
        auto& s = *self->deza->sprite;
        // Moves along the rotation, read afresh each frame, where the 2D dash fixes a sign at the
        // start.
        double a = self->deza->get_rotation();
        s.set_x(s.x + std::cos(a) * *speed * dt);
        s.set_y(s.y + std::sin(a) * *speed * dt);
        *speed *= std::pow(0.89, dt);
        return false;
    });
    game->event->wait(0.1, [self] { slash(self); });
}

// ---- Vadid

void VadidWave::end() {
    // Can be called again at no cost, since each part is nulled as it goes. That matters because
    // the wave's steps can each reach this when the map changes, and because the other steps read
    // a null part as finished.
    if (ring) ring->remove();
    ring = nullptr;
    if (model) model->remove();
    model = nullptr;
    for (auto& d : debris) d.bmp->remove();
    debris.clear();
    // The debris pixels leave before the batch that holds them. The qualified name calls
    // h2d::Sprite's own remove directly.
    if (batch) batch->h2d::Sprite::remove();
    batch = nullptr;
    if (parts) parts->remove();
    parts = nullptr;
    ended = true;
}

double VadidPower::offsetW(RestrictTime era) {
    // Sideways distance from the owner, in cells, at which Vadid comes down.
    if (era == RestrictTime::Past) return 4;
    if (era == RestrictTime::Futur) return 2;
    if (AllyPlace::levelIs("CapitalRunner")) return 8;
    if (AllyPlace::levelIs("BigThing")) return 4;
    return 6;
}

void VadidPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, rt::Callback<void()> onEnd) {
    made++;
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    hitted.clear();
    // The owner's height rounded down the screen to a whole row, as y grows downwards: 12.3
    // becomes 13. The ground search is centred on it.
    startY = rt::clampToInt(std::ceil(owner && owner->sprite ? owner->sprite->y : 0));
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Vadid"), false, onEnd);
        return;
    }
    vadid = AllyPlace::figure("Vadid", owner.get());
    RestrictTime era = Entity::era();
    auto& sp = *vadid->sprite;
    auto& o = *owner->sprite;
    sp.set_z(o.get_z());
    vadid->targetRotation = M_PI * 0.5;
    vadid->set_rotation(M_PI * 0.5);
    double W = offsetW(era), D = era == RestrictTime::Past ? 7 : era == RestrictTime::Present ? 10 : 5;
    bool left;
    // Chooses the side by the same priorities as facing(): auto-runner, then BigThing's rule, then
    // the stick, then the owner's facing. The figure's own rotation is the same on either side.
    if (AllyPlace::autoRunner()) {
        left = false;
    } else if (AllyPlace::levelIs("BigThing")) {
        left = AllyPlace::ownerLeft(owner.get());
    } else {
        double ax = AllyPlace::xAxis();
        left = ax < 0 || (ax == 0 && AllyPlace::ownerLeft(owner.get()));
    }
    sp.set_x(left ? o.x - W : o.x + W);
    sp.set_y(o.y - D);
    if (era == RestrictTime::Futur) {
        vadid->play(rt::String("power"), held());
    } else {
        Sprite::PlayOptions opts;
        opts.loop = false;
        vadid->play(rt::String("powerFall"), opts);
    }
    vadid->noRecal = true;
    vadid->set_isCollide(false);
    // Must follow the placement, because it searches under the figure's current x; it must also
    // precede the play, which reads stopY without testing it.
    getGround();
    fx = rt::create<AllyFx>(vadid, Ally::Vadid);
    rt::Ref<VadidPower> self(this);
    fx->fxAppear([self] { self->powerPlay(); });
}

void VadidPower::getGround() {
    stopY.reset();
    if (!game || !game->level) {
        stopY = startY;
        return;
    }
    // Scans rows downwards for a floor. A row counts when the body's top corners would be free
    // there and a lower corner would touch something solid; in a run of solid rows only the first
    // counts.
    bool past = Entity::era() == RestrictTime::Past;
    int32_t off = past ? -4 : -2, last = startY + (past ? 20 : 10);
    auto& b = *vadid->collideBounds;
    double L = vadid->sprite->x + b.xMin, R = vadid->sprite->x + b.xMax, T = b.yMin;
    auto& lv = *game->level;
    bool onGround = false;
    for (int32_t i = startY + off; i <= last; i++) {
        if (lv.collide(L, T + i) || lv.collide(R, T + i)) continue;
        if (lv.collide(L, i) || lv.collide(R, i)) {
            // Prefers the lowest floor at or above the owner's row, else takes the first one
            // below. With startY at 10, floors at 9 and 14 give 9, while a floor at 14 alone gives
            // 14.
            if (!onGround && (!stopY || i <= startY)) stopY = i;
            onGround = true;
        } else {
            onGround = false;
        }
    }
    // No floor in range: the fall ends at the owner's row, so it still ends.
    if (!stopY) stopY = startY;
}

double VadidPower::groundAt(double x, double y) {
    if (!game || !game->level) return y;
    auto& lv = *game->level;
    // Walks in steps of 0.1 to the nearest surface, up when starting inside something solid and
    // down when starting in the open. A hundred steps cap it at 10 cells, so over a bottomless gap
    // the result is simply y + 10.
    if (lv.collide(x, y)) {
        for (int i = 0; i < 100 && lv.collide(x, y); i++) y -= 0.1;
    } else {
        for (int i = 0; i < 100 && !lv.collide(x, y); i++) y += 0.1;
    }
    return y;
}

bool VadidPower::isRockOrBox(Entity* e) {
    return rt::classCast<objects::Rock>(e) || rt::classCast<objects::Box>(e) || rt::classCast<objects::BigBox>(e) ||
           rt::classCast<objects::BigRock>(e);
}

bool VadidPower::cornerWithin(Entity& e, double x, double y, double r) {
    // Only the four corners of the hit box are measured, and the limit itself is outside: a corner
    // 3 across and 4 down is 5 away and needs r above 5.
    auto& b = *e.hitBounds;
    double sx = e.sprite->x, sy = e.sprite->y;
    for (double cx : {sx + b.xMin, sx + b.xMax})
        for (double cy : {sy + b.yMin, sy + b.yMax})
            if (std::hypot(cx - x, cy - y) < r) return true;
    return false;
}

void VadidPower::vadidHit() {
    // A copy, because hurting an entity may take it out of the game's own list while the loop
    // runs.
    std::vector<rt::Ref<Entity>> list = game->entities;
    for (auto& e : list) {
        if (!isRockOrBox(e.get()) || e->isRemoved() || in(hitted, e.get()) || !e->collide(vadid.get())) continue;
        auto dmg = rt::create<Damage>(1000, vadid->sprite->x, vadid->sprite->y);
        if (auto* f = rt::classCast<FighterBase>(e.get())) f->hurt(dmg.get(), Entity::defaultWeapon(0.4));
        // Marked even when the entity is no FighterBase, so this test, repeated in each frame of
        // the fall, handles it once. The waves read the same list and pass it over.
        hitted.push_back(e);
    }
}

void VadidPower::powerPlay() {
    if (fx->gone()) return;
    // The step below only raises zAcc and watches y; the movement itself is left to the figure's
    // own update.
    vadid->zAcc = 0.01;
    bool futur = Entity::era() == RestrictTime::Futur;
    rt::Ref<VadidPower> self(this);
    game->event->waitUntil([self, futur](double dt) {
        if (self->fx->gone()) return self->fx->removeFigure(), true;
        // Comes before the landing test, so rocks and boxes touched in the landing frame are
        // struck too.
        self->vadidHit();
        auto& v = *self->vadid;
        if (v.sprite->y >= *self->stopY) {
            self->land();
            return true;
        }
        // The animation was held at speed 0 and is let go for the last 2.5 cells, to arrive with
        // the landing.
        if (futur && v.sprite->y > *self->stopY - 2.5) v.sprite->set_currentSpeed(1);
        v.zAcc += (futur ? 0.02 : 0.04) * dt;
        return false;
    });
}

void VadidPower::land() {
    landed = true;
    auto& v = *vadid;
    v.zAcc = 0;
    // A hair above the floor row, so the feet do not count as inside it.
    v.sprite->set_y(*stopY - 0.001);
    v.noRecal = false;
    bool futur = Entity::era() == RestrictTime::Futur;
    if (futur) {
        if (game->scroll) game->scroll->shake(vadid, 0.2, 0.4);
        // Power 1 at level 0 and 1.5 at level 1; in 2D the main wave keeps the default of 1.
        powerFx3D(1 + level * 0.5, v.sprite->x, v.sprite->y);
    } else {
        Sprite::PlayOptions o;
        o.loop = false;
        o.speed = 2;
        v.play(rt::String("power"), o);
        if (game->scroll) game->scroll->shake(vadid, 0.8, 1);
        powerFx2D(std::nullopt, v.sprite->x, v.sprite->y);
    }
    rt::Ref<VadidPower> self(this);
    if (level == 1) {
        // Shared by both queued copies of `pair`, so the second goes on from the first. In 2D the
        // waves rise 4 cells to either side at power 0.8, then 8 cells away at 0.6; in 3D the
        // distances are 2.5 and 5.
        auto d = std::make_shared<double>(futur ? 2.5 : 4), p = std::make_shared<double>(0.8);
        double step = *d;
        auto pair = [self, d, p, step, futur] {
            if (self->fx->gone()) return;
            auto& s = *self->vadid->sprite;
            for (double x : {s.x + *d, s.x - *d}) {
                // Side waves follow the terrain, each starting from the surface nearest to its own
                // x.
                double y = self->groundAt(x, s.y);
                if (futur)
                    self->powerFx3D(*p, x, y);
                else
                    self->powerFx2D(*p, x, y);
            }
            *d += step;
            *p -= 0.2;
        };
        game->event->wait(0.15, pair);
        game->event->wait(0.3, pair);
    }
    // After the second pair at 0.3 s, which needs the figure. Waves already running do not: they
    // test the map instead and play on.
    game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
}

bool VadidPower::strikable(FighterBase& f) const {
    Entity* e = &f;
    // Both hero tests are needed, as the game's hero may be of another class than Hero. The hitted
    // list spans all waves of this power, so overlapping waves strike a fighter once.
    return !rt::classCast<Hero>(e) && !(game && e == game->hero.get()) && !f.isRemoved() && !in(hitted, e);
}

void VadidPower::strike2D(VadidWave& w) {
    double cell = game->level->cellSize;
    // Half the ring picture's height in cells, times its present scale and the wave's power. A
    // tile 128 high with cells of 16 gives 4 cells, so at scale 0.5 and power 1 the reach is 2.
    double r = std::floor(w.ringH / 2) / cell * w.ring->scaleX * w.power;
    std::vector<rt::Ref<FighterBase>> fighters = game->fighters;
    for (auto& f : fighters) {
        if (!strikable(*f) || !cornerWithin(*f, w.x, w.y, r)) continue;
        if (f->canPowerHit(rt::String("Vadid"))) {
            auto dmg = rt::create<PowerDamage>(rt::String("Vadid"), level, vadid->sprite->x, vadid->sprite->y);
            f->hurt(dmg.get(), Entity::defaultWeapon(0.4));
        }
        // Also marks a fighter whose canPowerHit said no, so it is not asked again in later frames
        // or by later waves.
        hitted.push_back(rt::Ref<Entity>(f.get()));
    }
}

void VadidPower::strike3D(VadidWave& w) {
    double r = w.reach;
    double vx = vadid->sprite->x, vy = vadid->sprite->y;
    std::vector<rt::Ref<FighterBase>> fighters = game->fighters;
    for (auto& f : fighters) {
        if (!strikable(*f)) continue;
        if (rt::classCast<monsters::BlueShell>(f.get())) {
            // Turned over by the quake instead of hurt, however far from the wave.
            if (std::hypot(f->sprite->x - vx, f->sprite->y - vy) < 6) {
                f->scriptSpecial(rt::String("impact"), rt::Value(), nullptr);
                hitted.push_back(rt::Ref<Entity>(f.get()));
            }
            continue;
        }
        if (!cornerWithin(*f, w.x, w.y - 1, r)) continue;
        auto weapon = Entity::defaultWeapon(0.4);
        // Rocks and boxes take the damage without a pushback of their own.
        if (isRockOrBox(f.get())) weapon->set(rt::String("pushback"), rt::Value(0.0));
        auto dmg = rt::create<PowerDamage>(rt::String("Vadid"), level, w.x, w.y - 1);
        f->hurt(dmg.get(), weapon);
        hitted.push_back(rt::Ref<Entity>(f.get()));
        if (f->life < 1 || f->isRemoved()) continue;
        // Measured from a point one cell below the wave, so the push has an upward part: a fighter
        // level with the wave and one cell to its right is sent up at 45 degrees.
        double a = std::atan2(f->sprite->y - (w.y + 1), f->sprite->x - w.x);
        // At whole frames the push lasts 16 moves and about 3.4 cells, unless move() reports false
        // first. The step holds the fighter and the map but not this power, so it can outlast it.
        auto v = std::make_shared<double>(0.7);
        rt::Ref<FighterBase> target = f;
        rt::Ref<map::Level> at = game->level;
        Game* g = game;
        game->event->waitUntil([target, a, v, at, g](double dt) {
            if (*v < 0.02 || target->isRemoved() || g->level != at) return true;
            if (!target->move(*v * std::cos(a) * dt, *v * std::sin(a) * dt)) return true;
            *v *= std::pow(0.8, dt);
            return false;
        });
    }
}

std::shared_ptr<VadidWave> VadidPower::powerFx2D(std::optional<double> power, double x, double y) {
    if (!game || !game->level || !game->level->root2d) return nullptr;
    sound(vadid.get(), "sfxBank/powers/vadid.ogg");
    auto w = std::make_shared<VadidWave>();
    waves.push_back(w);
    double s = power.value_or(1.0);
    w->x = x, w->y = y, w->power = s;
    double cell = game->level->cellSize;
    auto tile = packTile(Entity::era() == RestrictTime::Past ? "past/fx/vadid_power.png" : "present/fx/vadid_power.png");
    if (!tile) tile = h2d::Tile::fromColor(0xFFFFFF, int(4 * cell), int(4 * cell), 0);
    w->ringH = tile->height;
    // Centred, so that scaling from 0 grows the ring evenly around the point of impact.
    w->ring = rt::create<h2d::Bitmap>(tile->center());
    w->ring->set_x(x * cell);
    w->ring->set_y(y * cell);
    w->ring->setScale(0);
    game->level->root2d->add(w->ring, Const::LAYER_HERO + 1);
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    // The ring grows to its power and fades.
    game->event->waitUntil([self, w, at](double dt) {
        // A reference to the wave's own field: nulling it below tells the striking and debris
        // steps that the ring is over.
        auto& b = w->ring;
        if (!b) return true;
        if (self->game->level != at) return w->end(), true;
        // Closes a fifth of the remaining gap per frame, so for power 1 the scale is 1 - 0.8^n. It
        // comes within 0.1 after 11 frames, and the fade then takes about 12 more.
        double sc = b->scaleX + (w->power - b->scaleX) * 0.2 * dt;
        b->setScale(sc);
        if (sc > w->power - 0.1) {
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
    // It strikes while it grows.
    game->event->waitUntil([self, w](double) {
        // Stops at 95 % of full size, about 14 frames for power 1, so the ring still strikes in
        // the first frames of its fade.
        if (!w->ring || w->ring->scaleX >= 0.95 * w->power || !self->vadid) return true;
        self->strike2D(*w);
        return false;
    });
    // Debris: one pixel of the colour chart, 250 times.
    auto chart = packTile("past/fx/color_test.png");
    auto dot = chart && chart->width > 1 && chart->height > 1 ? chart->sub(1, 1, 1, 1) : h2d::Tile::fromColor(0xFFFFFF);
    w->batch = rt::create<h2d::SpriteBatch>(dot);
    w->batch->set_x(x * cell);
    w->batch->set_y(y * cell);
    game->level->root2d->add(w->batch, Const::LAYER_HERO);
    double jets[3];
    for (double& j : jets) j = -M_PI * Math::random();
    w->debris.reserve(250);
    for (int i = 0; i < 250; i++) {
        double r1 = Math::random(), a, sp;
        // A quarter of the pixels gather in the three jets, with little spread and 1.7 times the
        // speed; the rest scatter over the upper half circle. Angles from -pi to 0 point upwards.
        if (Math::random() < 0.25) {
            // The cap keeps the index inside the three jets even if the random number came out as
            // 1.
            a = jets[std::min(2, int(Math::random() * 3))] + Math::srand(0.05);
            sp = (Math::random() * 0.36 * s + 0.02) * 1.7;
        } else {
            a = -M_PI * Math::random();
            sp = Math::random() * 0.36 * s + 0.02;
        }
        auto e = w->batch->alloc(dot);
        e->x = r1 * 0.8 * std::cos(a) * cell;
        e->y = r1 * 0.8 * std::sin(a) * cell;
        // The smaller of two draws leans towards low values, so most pixels gain little green and
        // a few gain much.
        e->g += std::min(Math::random() * 3, Math::random() * 3);
        w->debris.push_back({e, sp, a, 0, Math::random() * 0.0055 + 0.0005});
    }
    game->event->waitUntil([self, w, at, cell](double dt) {
        if (self->game->level != at) return w->end(), true;
        auto& list = w->debris;
        // This step closes the wave, and only when both the pixels and the ring have gone, since
        // they can finish in either order.
        if (list.empty() && !w->ring) {
            w->end();
            return true;
        }
        for (size_t i = 0; i < list.size();) {
            auto& d = list[i];
            d.bmp->x += d.sp * std::cos(d.a) * cell * dt;
            d.bmp->y += (d.dy + d.sp * std::sin(d.a)) * cell * dt;
            d.sp *= std::pow(0.9, dt);
            d.dy += d.accY * dt;
            // A pixel fades once it has slowed down: the fastest scattered one, 0.38 at power 1,
            // needs 20 frames to fall below 0.05 and 13 more to vanish.
            if (d.sp < 0.05) d.bmp->a -= 0.08 * dt;
            if (d.bmp->a <= 0) {
                d.bmp->remove();
                // The last pixel fills the gap, which avoids shifting the list; the order does not
                // matter. The index stays, so the one moved in is stepped this frame too.
                list[i] = std::move(list.back());
                list.pop_back();
                continue;
            }
            i++;
        }
        return false;
    });
    return w;
}

std::shared_ptr<VadidWave> VadidPower::powerFx3D(std::optional<double> power, double x, double y) {
    if (!game || !game->level) return nullptr;
    sound(vadid.get(), "sfxBank/powers/vadid.ogg");
    auto w = std::make_shared<VadidWave>();
    waves.push_back(w);
    double s = power.value_or(1.0);
    w->x = x, w->y = y, w->power = s;
    auto m = rt::create<Sprite3d>(EntityKind::of(FxKind::FxVadidPower));
    w->model = m;
    m->set_x(x);
    m->set_y(y);
    m->set_z(vadid->sprite->get_z());
    m->set_rotation(Math::srand(M_PI));
    Sprite::PlayOptions o;
    o.loop = false;
    // A raw pointer because the wave owns the model: a shared one inside the model's callback
    // would make the two keep each other alive.
    VadidWave* raw = w.get();
    o.onEnd = [raw] {
        if (raw->model) raw->model->remove();
        raw->model = nullptr;
    };
    m->play(rt::String(""), o);
    m->setScale(s);
    // The reach, from the model's height: its bounds are walked once, not every step.
    w->reach = s * 0.4;
    // Replaces the default when the model has a real height: 5 units at power 1 reach 2 cells. The
    // reach stays fixed, while the 2D ring's grows.
    if (m->obj)
        if (auto b = m->obj->getBounds(); b && b->zMax > b->zMin) w->reach = s * (b->zMax - b->zMin) * 0.4;
    rt::Ref<VadidPower> self(this);
    rt::Ref<map::Level> at = game->level;
    // A model without frames (content lacking its animation) never ends by itself: it then lasts
    // half a second, striking for its first 60 %.
    auto age = std::make_shared<double>(0);
    game->event->waitUntil([self, w, at, age](double dt) {
        auto& mm = w->model;
        if (self->game->level != at) return w->end(), true;
        // The end of the animation has cleared the model, so there is nothing left to strike with.
        if (!mm) return true;
        int32_t n = mm->get_frameCount();
        *age += dt;
        if (n <= 0 && *age >= 30) {
            mm->remove();
            mm = nullptr;
            return true;
        }
        // With frames the limit is 60 % of the animation; without them it is 18 of the 30 frames
        // allowed above. Past it the step idles until the model goes.
        if (n > 0 ? mm->get_currentFrame() > 0.6 * n : *age > 18) return false;
        self->strike3D(*w);
        return false;
    });
    w->parts = ::ent::fx::fxParticles(*game, "futur/fx/menossp01/part01.png", true);
    double jets[3];
    for (double& j : jets) j = -M_PI * Math::random();
    double z0 = m->get_z();
    if (w->parts)
        for (int i = 0; i < 150; i++) {
            auto* p = w->parts->alloc();
            double a = Math::random(), f = Math::random() * 0.25 * s + 0.02, ang;
            if (Math::random() < 0.5) {
                ang = jets[std::min(2, int(Math::random() * 3))] + Math::srand(0.05);
                f *= 1.7;
            } else {
                ang = -M_PI * Math::random();
            }
            // The step below reads fx and fy as velocity, fz as spin, and dx and dy as the share
            // of speed kept per frame, here 0.94 to 0.97.
            p->fx = f * std::cos(ang);
            p->fy = f * std::sin(ang);
            p->fz = Math::random() * 0.015;
            p->dx = Math::random() * 0.03 + 0.94;
            p->dy = Math::random() * 0.03 + 0.94;
            p->x = x + a * std::cos(ang);
            p->y = y + a * std::sin(ang) - Math::random() * 0.5;
            p->z = z0;
            p->g += std::min(Math::random(), Math::random());
            p->size = Math::random() * 0.4 + 0.2;
        }
    game->event->waitUntil([self, w, at](double dt) {
        if (self->game->level != at) return w->end(), true;
        bool any = false;
        if (auto& P = w->parts) {
            auto& lv = *self->game->level;
            for (auto* p = P->head; p;) {
                // Taken before the particle may be removed, since removal can change its links.
                auto* next = p->next;
                // Blocked vertically, a particle bounces back at half speed. The next test uses
                // that new fy, so it turns the particle sideways only if the way is still blocked.
                if (lv.fcollide(p->x, p->y + p->fy * dt)) p->fy *= -0.5;
                if (lv.fcollide(p->x + p->fx * dt, p->y + p->fy * dt)) p->fx = -p->fx;
                p->x += p->fx * dt;
                p->y += p->fy * dt;
                p->rotation += p->fz * dt;
                p->fx *= std::pow(p->dx, dt);
                // Drag first, then a steady downward pull, so slowed particles drop.
                p->fy = p->fy * std::pow(p->dy, dt) + 0.01 * dt;
                p->size *= std::pow(0.97, dt);
                p->r -= 0.01 * dt, p->g -= 0.01 * dt, p->b -= 0.01 * dt;
                // Fading starts when a particle has shrunk below 0.1 or has almost stopped moving
                // sideways, so even one lying still comes to an end.
                if (p->size < 0.1 || std::abs(p->fx) < 0.01) p->a -= 0.08 * dt;
                if (p->a <= 0) p->remove();
                else any = true;
                p = next;
            }
        }
        // Waits for the model as well as the particles; when no particle system was made, the
        // model alone decides.
        if (!any && !w->model) {
            w->end();
            return true;
        }
        return false;
    });
    return w;
}

}  // namespace ent::p::fx
