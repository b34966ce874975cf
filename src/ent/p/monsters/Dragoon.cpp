/*
 * Builds and flies a serpent whose head is the Mob and whose tail is a chain of separate fighters.
 * The head turns gradually towards a wanted angle `ta`, moves along its own angle, and then drags
 * the segments after it in order from front to back. A segment that touches the hero strikes with
 * the head's weapon and in its name. Head and segments hold references to each other, so removal
 * has to cut them, and death first copies the chain in order to burst it piece by piece.
 */
#include "ent/p/monsters/Dragoon.h"

#include <cmath>

#include "ent/fx/Explode.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Tail, "ent.p.monsters.Tail") {}
QV_REFLECT(ent::p::monsters::Dragoon, "ent.p.monsters.Dragoon") { b.field("ta", &Dragoon::ta); }

// ---------------------------------------------------------------- tail

void Tail::construct(const EntityKind& k, FighterBase* o, double x, double y) {
    FighterBase::construct(k, x, y);
    // A strong reference back to the head; the cycle is broken when either side releases its own.
    owner = rt::Ref<FighterBase>(o);
    play(rt::String("move"));
    collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    sprite->set_currentSpeed(1.6);
    // A random first frame keeps the segments from animating in step.
    sprite->set_currentFrame(std::floor(rnd() * sprite->get_frameCount()));
    sprite->set_isLevelOver(true);
    life = 100000;
}

void Tail::update(double dt) {
    rt::Ref<Entity> keep(this);
    FighterBase::update(dt);
    if (!isRemoved()) heroCollide();
}

bool Tail::heroCollide() {
    Entity* h = heroEntity(*this);
    // The hero's own canBeHit is asked first, so a hero who cannot be hurt at the moment is not
    // struck again by each segment in turn.
    if (!h || !owner || !canBeHit() || !game->hero->canBeHit() || !h->hit(this)) return false;
    rt::Ref<FighterBase> hero = game->hero;
    hero->hurt(owner.get(), owner->W);
    return true;
}

void Tail::die() {
    // Removal may drop the last other reference, so this one holds the segment until the call
    // returns.
    rt::Ref<Entity> keep(this);
    rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.1);
    sfx(nullptr, "sfxBank/mobs/default_death.wav", 0.3);
    FighterBase::remove();
}

void Tail::releaseCallbacks() {
    FighterBase::releaseCallbacks();
    owner = nullptr;
}

// ---------------------------------------------------------------- dragoon

void Dragoon::construct(const rt::String& k, int32_t n, double x, double y) {
    ta = 0;
    Mob::construct(k, x, y);
    collideBounds->set(-0.6, -0.6, 0.6, 0.6);
    hitBounds->set(-0.6, -0.6, 0.6, 0.6);
    set_wkind(WeaponKind::WDefault);
    hasGravity = false;
    // Life grows with length: n = 5 gives 700.
    life = 60 * n + 400;
    targetRotation = srnd(M_PI);
    ta = srnd(M_PI);
    tails.clear();
    // A negative n makes a head alone, while 0 still gets one segment, the tip.
    if (n < 0) return;
    static const rt::String path("platform/present/monsters/dragoon.png");
    auto loader = hxd::Res::get_loader();
    rt::Ref<h2d::Tile> sheet;
    if (loader && loader->exists(path))
        sheet = loader->loadCache<hxd::res::Image>(path)->toTile();
    else
        sheet = h2d::Tile::fromColor(0x4060C0, 64, 128);
    int32_t width = sheet->width;
    // Holds 2n + 1 picture offsets for only n draws, so it cannot run dry. Drawing without putting
    // back limits repeats: for n = 3 it holds 0, 16, 32, 48, 64, 0, 16, so no picture comes up
    // more than twice.
    std::vector<int32_t> pool;
    for (int32_t i = 0; i <= 2 * n; i++) pool.push_back(16 * (i % 5));
    // Cuts four frames side by side, each a quarter of the sheet wide and 32 high, with `dy`
    // moving the pivot.
    auto strip = [&](int32_t y, int32_t dy) {
        auto arr = rt::create<rt::Array>();
        int32_t fw = width / 4;
        for (int32_t f = 0; f < 4; f++) arr->push(rt::Value(sheet->sub(f * fw, y, fw, 32, -16, dy)));
        return arr;
    };
    for (int32_t i = 0; i <= 2 * n; i++) {
        rt::Ref<rt::Array> tiles;
        double dr = 0;
        // For n = 3 the indices run from 0 to 6: body at 0, 2 and 4, scales at 1, 3 and 5, and the
        // tip at 6.
        if (i == 2 * n) {
            tiles = strip(96, -8);
        } else if (i % 2 == 1) {
            size_t at = size_t(std::floor(rnd() * double(pool.size())));
            int32_t w = pool[std::min(at, pool.size() - 1)];
            pool.erase(std::find(pool.begin(), pool.end(), w));
            tiles = rt::create<rt::Array>();
            tiles->push(rt::Value(sheet->sub(w, 32, 16, 16, -8, -8)));
            // The scale's random quarter turn is kept in the segment, because updateState rewrites
            // the rotation at each step and adds it again.
            dr = M_PI / 2 * std::floor(rnd() * 4);
        } else {
            tiles = strip(64, -16);
        }
        // Each segment follows the one before it and the first follows the head, so `tails` must
        // stay in this order.
        rt::Ref<Entity> follow = tails.empty() ? rt::Ref<Entity>(this) : rt::Ref<Entity>(tails.back().b);
        auto seg = rt::create<Tail>(EntityKind::withObject(EntityKind::ESprite, tiles), this, sprite->x, sprite->y);
        seg->sprite->set_rotation2D(dr + targetRotation);
        tails.push_back({seg, dr, follow});
        // Body segments go one layer below the hero's; the scales stay over the foreground.
        if (i % 2 == 0 && seg->sprite->anim && game && game->level && game->level->root2d)
            game->level->root2d->addChildAt(seg->sprite->anim, Const::LAYER_HERO - 1);
    }
}

void Dragoon::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(3, 2 * M_PI / 5, 120, 0.2, 0.3, 0.1)); }

void Dragoon::initC() {
    Mob::initC();
    C.speed = speed = 0.15;
}

// Off the screen it takes no hits.
bool Dragoon::canBeHit() { return intoScreen() && FighterBase::canBeHit(); }

double Dragoon::cameraDist() {
    // Without a scroll the distance counts as 0, which wakes the dragoon and keeps it flying.
    if (!game || !game->scroll) return 0;
    return getDistTo(nullptr, game->scroll->x, game->scroll->y);
}

// Moves straight along the heading with no test for walls, so it flies through the level.
void Dragoon::updatePos(double dt) {
    if (moveLock) return;
    sprite->set_x(sprite->x + C.speed * std::cos(targetRotation) * dt);
    sprite->set_y(sprite->y + C.speed * std::sin(targetRotation) * dt);
}

MobState Dragoon::set_state(MobState s) {
    // Repeating a state does nothing, so a second Dead cannot schedule the bursts again.
    if (s == state) return s;
    if (s == MobState::Patrol) {
        play(rt::String("head"));
    } else if (s == MobState::Dead) {
        rt::Ref<Mob> keep(this);
        std::vector<Segment> segments = tails;  // the head's removal lets go of them
        Mob::set_state(s);
        // The segments burst from the head to the tip, even though the head is gone.
        if (game && game->event)
            for (size_t i = 0; i < segments.size(); i++) {
                rt::Ref<Tail> t = segments[i].b;
                // Uses the game's queue because the head's own may go with it. The delays grow by
                // 0.04 seconds, so seven segments are gone 0.24 seconds after the first; the
                // captured reference keeps each alive until then.
                game->event->wait(double(i) * 0.04, [t] {
                    if (!t->isRemoved()) t->die();
                });
            }
    } else if (s != MobState::Stand) {
        Mob::set_state(s);
    }
    state = s;
    return s;
}

void Dragoon::updateState(double dt) {
    if (state == MobState::Stand) {
        // Wakes within 24 tiles of the camera and rests beyond 40; the gap between the two stops
        // it from flickering between states at one border.
        if (cameraDist() < 24) set_state(MobState::Patrol);
        return;
    }
    if (state != MobState::Patrol) return;
    // Wrapping picks the shorter way round: from -3 to 3 the raw difference is 6, wrapped about
    // -0.28, so it turns down by at most 0.04 a step and then snaps to the angle.
    double d = wrapAngle(ta - targetRotation), e = 0.04 * dt;
    if (-e < d && d < e)
        targetRotation = ta;
    else
        targetRotation += d < 0 ? -e : e;
    set_rotation(targetRotation);
    sprite->set_rotation2D(targetRotation);
    // A new heading is chosen only when the last is nearly reached. Beyond 6 tiles it aims one
    // tile above the hero's origin; closer in it mostly keeps its course and so sweeps past.
    if (std::abs(wrapAngle(targetRotation - ta)) < 0.1 && chance(*this, 0.1)) {
        Entity* h = heroEntity(*this);
        if (h && getDistTo(h) > 6)
            ta = getAngTo(nullptr, h->sprite->x, h->sprite->y - 1);
        else if (rnd() < 0.1)
            ta = srnd(M_PI);
    }
    updatePos(dt);
    // Each segment is pulled onto a circle of 0.7 round its leader, along the line between them: a
    // leader at (0, 0) brings one from (1, 0) to (0.7, 0). Going from front to back lets each use
    // its leader's new place.
    for (auto& seg : tails) {
        auto& F = *seg.follow->sprite;
        auto& S = *seg.b->sprite;
        double a = std::atan2(S.y - F.y, S.x - F.x);
        S.set_x(F.x + 0.7 * std::cos(a));
        S.set_y(F.y + 0.7 * std::sin(a));
        S.set_rotation2D(a + M_PI + seg.dr);
    }
    if (cameraDist() > 40) set_state(MobState::Stand);
}

void Dragoon::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

void Dragoon::remove() {
    // The head and its segments hold each other: a removed head lets go of them.
    Mob::remove();
    // Comes after the base removal, and clearing the list also frees the `follow` references
    // between segments.
    tails.clear();
}

void Dragoon::releaseCallbacks() {
    Mob::releaseCallbacks();
    // The same cut for a release that does not pass through remove(); clearing an empty list again
    // does no harm.
    tails.clear();
}

}  // namespace ent::p::monsters
