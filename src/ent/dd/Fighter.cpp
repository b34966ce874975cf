/*
 * Supplies what the brawler's combatants share: facing, the attack box, the knock-back, random
 * choices and the debug drawing. `init` creates the attack box, so it must run before `setAttack`.
 * The box's width doubles as the attack switch: `setAttack` opens it, `empty` closes it and
 * `isEmpty` tells whether a blow can strike. The sprite's direction, 4 for left and 6 for right,
 * is the one source of facing; it decides the mirroring of the box and the way of the knock-back.
 */
#include "ent/dd/Fighter.h"

#include <cmath>

#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Graphics.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::dd {

QV_REFLECT(ent::dd::Fighter, "ent.dd.Fighter") {
    b.field("Q", &Fighter::Q);
    b.field("hitCount", &Fighter::hitCount);
}

bool isMobKind(const Entity* e, const char* name) {
    return e && e->kind.tag == EntityKind::EMob && e->kind.name == rt::String(name);
}

void Fighter::construct(const EntityKind& k, double x, double y) {
    hitCount = 0;
    Q = 0.8;
    FighterBase::construct(k, x, y);
    sprite->set_z(0);
}

void Fighter::init() {
    Entity::init();
    initBounds(0.6, 0.6, 0.5, 1.6);
    Entity* h = game ? game->hero.get() : nullptr;
    // Starts turned to the hero; with no hero yet it faces left, and at an equal x right.
    face(!h || !h->sprite || h->sprite->x < sprite->x ? 4 : 6);
    attackBounds = rt::create<h2d::col::Bounds>();
}

bool Fighter::isBox() const { return isMobKind(this, "BBox"); }

bool Fighter::inHitZone(Entity* other) const {
    double tol = isMobKind(other, "BBox") ? 0.6 : 0.4;
    return std::abs(other->sprite->y - sprite->y) < tol;
}

// 4 % 4 - 1 is -1 and 6 % 4 - 1 is 1. The formula holds for these two directions; 5 would give 0.
int Fighter::facing() const { return sprite->dir % 4 - 1; }

void Fighter::face(int32_t dir) { sprite->set_dir(dir); }

void Fighter::faceTo(Entity* other) {
    if (other && other->sprite) face(other->sprite->x < sprite->x ? 4 : 6);
}

// The force falls to 0 over 30 units of dt, so an unhindered push covers about 7.5 × push tiles:
// 1.5 for 0.2. Facing is read anew at each step, so the victim should be turned to its attacker
// before the call.
void Fighter::knockBack(double push) {
    auto f = makeCell<double>(0.5);
    rt::Ref<Fighter> self(this);
    event->waitUntil([self, f, push](double dt) {
        f->value -= dt / 60;
        if (f->value < 0) return true;
        return !self->move(-self->facing() * push * f->value * dt, 0);
    });
}

bool Fighter::chance(double p) const {
    double dt = game && game->dt > 0 ? game->dt : 1;
    return hxd::Math::random() / dt < p;
}

// The last remainder guards against a product that rounds up to n; an n of 0 or less gives 0.
int32_t Fighter::randomInt(int32_t n) { return n <= 0 ? 0 : int32_t(hxd::Math::random() * n) % n; }

void Fighter::empty(h2d::col::Bounds& b) { b.xMax = b.xMin; }

bool Fighter::isEmpty(const h2d::col::Bounds& b) { return b.xMax - b.xMin <= 0; }

// Mirroring also swaps the ends: 0.7 to 1.1 becomes -1.1 to -0.7. Without the swap the width would
// be negative and the box would count as empty.
void Fighter::setAttack(double x0, double x1, double y0, double y1) {
    if (facing() < 0)
        attackBounds->set(-x1, y0, -x0, y1);
    else
        attackBounds->set(x0, y0, x1, y1);
}

void Fighter::sound(const char* path) { Sfx::playIfPresent(rt::String(path), this); }

void Fighter::drawAttackBox(bool show) {
    auto* layer = show && game && game->ui ? game->ui->debugLayer.get() : nullptr;
    auto* g = dynamic_cast<h2d::Graphics*>(debugAttack.get());
    if (!layer || !attackBounds || attackBounds->xMax <= attackBounds->xMin) {
        if (g) g->remove();
        debugAttack = nullptr;
        return;
    }
    // A drawing left on another layer is dropped and made again on the current one.
    if (!g || g->parent != layer) {
        if (g) g->remove();
        auto made = rt::create<h2d::Graphics>(layer);
        g = made.get();
        debugAttack = made;
    }
    // Tiles of 16 pixels; the screen's vertical is the depth less the height.
    auto& b = *attackBounds;
    g->clear();
    g->beginFill(0xFF0000, 0.35);
    g->lineStyle(1, 0xFF0000, 0.9);
    g->drawRect(b.xMin * 16, b.yMin * 16, (b.xMax - b.xMin) * 16, (b.yMax - b.yMin) * 16);
    g->endFill();
    g->setPos(sprite->x * 16, (sprite->y - sprite->get_z()) * 16);
}

void Fighter::releaseCallbacks() {
    // The drawing hangs on the HUD's layer, not on the fighter's sprite, so it has to be taken off
    // separately.
    if (auto* g = dynamic_cast<h2d::Graphics*>(debugAttack.get())) g->remove();
    debugAttack = nullptr;
    // The end actions of its animations hold the fighter through its own sprite.
    if (sprite && sprite->anim) sprite->anim->onAnimEnd = nullptr;
    FighterBase::releaseCallbacks();
}

}  // namespace ent::dd
