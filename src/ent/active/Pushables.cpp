// Rolling trunks and sliding tombs.
#include "ent/active/Pushables.h"

#include <cmath>
#include <vector>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace pushables_impl {
namespace {

int32_t stepX(int32_t d) { return (d & 3) - 1; }
int32_t stepY(int32_t d) { return (d >> 2) - 1; }

// Where the leading edge's probe falls: the cell under (x - mx + 0.05, y - my).
void probeCell(const Sprite& s, const std::optional<int32_t>& moving, int32_t& cx, int32_t& cy) {
    double mx = -0.45, my = -0.4;
    if (moving) mx = stepX(*moving) * 0.45, my = stepY(*moving) * 0.4;
    cx = rt::clampToInt(std::trunc(s.x - mx + 0.05));
    cy = rt::clampToInt(std::trunc(s.y - my));
}

// Fades a looping sound out over 0.1 s and stops it.
void fadeOut(rt::Ref<hxd::snd::Channel>& chan) {
    if (!chan) return;
    rt::Ref<hxd::snd::Channel> c = chan;
    c->fadeTo(0, 0.1, [c] { c->stop(); });
    chan = nullptr;
}

void shakeFrom(Game* g, Entity* e) {
    if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(e), 0.5, 0.3);
}

}  // namespace
}  // namespace pushables_impl

namespace pushing {
std::optional<bool> beforeMove(double t, double moveAfter) {
    if (t <= moveAfter) return t > 0.25;
    return std::nullopt;
}
}  // namespace pushing

QV_REFLECT(ent::active::TreeTrunk, "ent.active.TreeTrunk") {
    b.field("vert", &TreeTrunk::vert);
    b.field("xchk", &TreeTrunk::xchk);
    b.field("ychk", &TreeTrunk::ychk);
}
QV_REFLECT(ent::active::PushingTomb, "ent.active.PushingTomb") {
    b.field("startY", &PushingTomb::startY);
    b.field("pushed", &PushingTomb::pushed);
}

// ---- the trunk

TreeTrunk::TreeTrunk() = default;
TreeTrunk::~TreeTrunk() = default;

void TreeTrunk::construct(const rt::String& kind, const rt::String& id_, bool vert_, double x, double y) {
    Active::construct(kind, x, y, id_);
    set_isCollide(true);
    vert = vert_;
    bool present = era() == RestrictTime::Present;
    if (!present) sprite->under();
    if (vert) {
        sprite->set_rotation2D(M_PI / 2);
        if (present) {
            initBounds(1, 1.99, 1, 1.99);
            for (h2d::col::Bounds* b : {collideBounds.get(), hitBounds.get()})
                b->set(b->xMin + 0.25, b->yMin + 0.25, b->xMax + 0.25, b->yMax + 0.25);
            sprite->set_x(sprite->x - 0.25);
            sprite->set_y(sprite->y - 0.25);
        } else {
            initBounds(0.5, 1.5, 0.5, 1.5);
            sprite->set_y(sprite->y - 0.15);
        }
        play(rt::String("move"));
    } else {
        sprite->set_x(sprite->x - 0.5);
        if (present)
            initBounds(1.9, 1, 1.9, 1);
        else
            initBounds(1.5, 0.5, 1.5, 0.5);
    }
    sprite->set_currentSpeed(0);
    moving = 5;
    checkPos();
    moving.reset();
}

void TreeTrunk::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    bool present = era() == RestrictTime::Present;
    rt::String n = vert && present ? name + rt::String("Vert") : name;
    Entity::play(n, options);
    // Turned a quarter, the frames' pivots no longer sit on the trunk: the animation restarts on
    // copies of its frames whose pivots are shifted back under it. The copies are made from the
    // animation's own frames, which stay as they are, so playing it again shifts them only once.
    // A 3D trunk has no frames.
    if (!vert || !sprite->anim || !sprite->currentAnimObj || !sprite->currentAnimObj->t) return;
    std::vector<rt::Ref<h2d::Tile>> copies;
    for (auto& t : *sprite->currentAnimObj->t) {
        if (!t) continue;
        auto c = t->clone();
        c->dx -= present ? 20 : 12;
        c->dy += 4;
        copies.push_back(c);
    }
    sprite->anim->play(std::move(copies));
}

void TreeTrunk::push(Entity* by) {
    if (by && by->kind == EntityKind::mob(rt::String("ZBigRock")))
        if (auto* mob = dynamic_cast<z::Mob*>(by)) mob->die();
}

bool TreeTrunk::pushAction(double t) {
    if (!game || !game->hero || moving) return false;
    int32_t d = game->hero->getDirTo(this);
    bool horizontal = (d & 3) != 1;
    if (vert != horizontal) return false;
    if (auto lean = pushing::beforeMove(t, 0.7)) return *lean;
    double dt = game->dt;
    if (!move(pushables_impl::stepX(d) * 0.05 * dt, pushables_impl::stepY(d) * 0.05 * dt)) return t > 0.25;
    chan = playSound(this, "sfxBank/tree_trunk_roll.ogg", true);
    moving = d;
    sprite->set_currentSpeed(3);
    if (era() == RestrictTime::Present) {
        Sprite::PlayOptions o;
        o.speed = vert ? 1.3 : 1.0;
        play(rt::String("active"), o);
    }
    return false;
}

void TreeTrunk::update(double dt) {
    Active::update(dt);
    if (!moving || !game) return;
    int32_t m = *moving;
    double v = dt * 0.05 * (era() == RestrictTime::Present && vert ? 1.3 : 1.0);
    if (move(v * pushables_impl::stepX(m), v * pushables_impl::stepY(m))) {
        auto fighters = game->fighters;  // a hurt may take a fighter out of the list
        for (auto& f : fighters) {
            if (!f || f.get() == game->hero.get() || !f->hit(this)) continue;
            if (f->getDirTo(this) == m) continue;  // rolling away from it
            auto dmg = rt::create<Damage>(10, sprite->x, sprite->y);
            f->hurt(dmg.get(), Entity::defaultWeapon());
        }
        checkPos();
    } else {
        sprite->set_currentSpeed(0);
        if (era() == RestrictTime::Present) {
            play(rt::String("move"));
            pushables_impl::shakeFrom(game, this);
        }
        stopSound();
        moving.reset();
    }
}

void TreeTrunk::checkPos() {
    int32_t cx, cy;
    pushables_impl::probeCell(*sprite, moving, cx, cy);
    // The cell probed last is skipped by column and row together (a column equal to the row
    // skipped a probe before).
    if (xchk == cx && ychk == cy) return;
    xchk = cx, ychk = cy;
    if (!game || !game->level || game->level->getCollideKind(cx, cy, true) != map::CollideKind::Custom) return;
    std::optional<int32_t> was = moving;
    moving.reset();
    stopSound();
    set_isCollide(false);
    Sprite::PlayOptions o;
    o.speed = 0.3;
    play(rt::String("active"), o);
    game->level->setCollide(cx, cy, rt::String("No"));
    if (vert)
        game->level->setCollide(cx, cy - 1, rt::String("No"));
    else
        game->level->setCollide(cx - 1, cy, rt::String("No"));
    if (was != 5) playSound(this, "sfxBank/trunk_water.ogg");
}

void TreeTrunk::stopSound() { pushables_impl::fadeOut(chan); }

void TreeTrunk::remove() {
    Active::remove();
    stopSound();
}

void TreeTrunk::releaseCallbacks() {
    Active::releaseCallbacks();
    chan = nullptr;
}

// ---- the tomb

PushingTomb::PushingTomb() = default;
PushingTomb::~PushingTomb() = default;

void PushingTomb::construct(const rt::String& kind, const rt::String& id_, bool persist_, double x, double y) {
    Active::construct(kind, x, y, id_);
    set_isCollide(true);
    persist = persist_;
    collideBounds->set(-0.5, -1, 0.5, 0);
    sprite->set_currentSpeed(0);
    moving = 5;
    checkPos();
    moving.reset();
    startY = y;
    pushed = false;
}

void PushingTomb::activate(bool a) {
    if (!a) return;
    sprite->set_y(sprite->y - 0.7);
    pushed = true;
    if (game && game->level)
        game->level->setCollide(rt::clampToInt(std::trunc(sprite->x - 1)), rt::clampToInt(std::trunc(sprite->y)), rt::String("No"));
}

bool PushingTomb::pushAction(double t) {
    if (pushed || !game || !game->hero || moving) return false;
    int32_t d = game->hero->getDirTo(this);
    if ((d & 3) != 1 || d >= 8) return false;
    if (auto lean = pushing::beforeMove(t, 0.7)) return *lean;
    if (!move(0, pushables_impl::stepY(d) * 0.05 * game->dt)) return t > 0.25;
    if (game->heroApi) game->heroApi->setLock(true);
    chan = playSound(this, "sfxBank/tomb_pushed.wav", true);
    moving = d;
    sprite->set_currentSpeed(1);
    return false;
}

void PushingTomb::update(double dt) {
    Active::update(dt);
    if (!moving) return;
    int32_t m = *moving;
    if (move(dt * 0.01 * pushables_impl::stepX(m), dt * 0.01 * pushables_impl::stepY(m))) {
        checkPos();
    } else {
        sprite->set_currentSpeed(0);
        pushables_impl::shakeFrom(game, this);
        stopSound();
        moving.reset();
        // Blocked before its place: the hero it held goes free instead of staying locked.
        if (game && game->heroApi) game->heroApi->setLock(false);
    }
}

void PushingTomb::checkPos() {
    int32_t cx, cy;
    pushables_impl::probeCell(*sprite, moving, cx, cy);
    xchk = cx, ychk = cy;
    // Arrival is tested every step, not only when the probe enters a new cell: gated by the cell,
    // a tomb on a whole cell would slide on to the next one (about 1.4 instead of 0.7).
    if (!moving || !(sprite->y < startY - 0.7)) return;
    moving.reset();
    stopSound();
    setActive(true);
    if (game && game->level) game->level->setCollide(cx, cy, rt::String("No"));
    if (persist) playSound(this, "sfxBank/secret.ogg");
    if (game && game->level) game->level->setCollide(cx - 1, cy, rt::String("No"));
    pushed = true;
    if (game && game->heroApi) game->heroApi->setLock(false);
}

void PushingTomb::stopSound() { pushables_impl::fadeOut(chan); }

void PushingTomb::remove() {
    Active::remove();
    stopSound();
}

void PushingTomb::releaseCallbacks() {
    Active::releaseCallbacks();
    chan = nullptr;
}

}  // namespace ent::active
