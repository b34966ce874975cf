/*
 * Runs a mob that shifts between two exact heights, refY when up and refY + oy when sunk. Stand
 * serves for both, so the code tells them apart by comparing the sprite's y. From Stand,
 * updateState picks Attack, Aggro (rise) or Hide (sink); the last two start the dust and an easing
 * callback that returns to Stand at the end. Each update then either carries the hero on the top
 * or runs the usual collision.
 */
#include "ent/p/monsters/Totem.h"

#include <algorithm>
#include <cmath>

#include "ent/HeroApi.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Totem, "ent.p.monsters.Totem") {
    b.field("refY", &Totem::refY);
    b.field("oy", &Totem::oy);
}

void Totem::construct(const rt::String& k, double x, double y) {
    refY = 0;
    oy = 2.6;
    Mob::construct(k, x, y);
    collideBounds->set(-0.9, -2.2, 0.9, 0.2);
    hitBounds->set(-0.8, -2.7, 0.8, -0.1);
    pixes.clear();
    // The raised height is rounded to a whole row and the totem starts sunk: a spawn at 12.3 gives
    // refY 13 and a first y of 15.6.
    sprite->set_y(std::ceil(sprite->y));
    refY = sprite->y;
    sprite->set_y(refY + oy);
    sprite->set_dir(9);
    play(rt::String("move"));
    set_wkind(WeaponKind::WDefault);
}

void Totem::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 100, 0.2, 0, 0)); }

void Totem::initC() {
    Mob::initC();
    C.speed = speed = 0.1;
    // This is the range of the shots only; updateState has its own distances for rising and
    // sinking.
    C.aggroDist = 12;
}

void Totem::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // The exact comparison holds because construct and ease both store this same sum. On the way
    // down the totem can be hurt until the last snap.
    if (sprite->y == refY + oy) return;  // fully sunk
    Mob::hurt(attacker, weapon, extra);
}

void Totem::remove() {
    Mob::remove();
    // The specks hang on the level's root, not on the totem, so they would stay on screen without
    // this.
    for (auto& d : pixes)
        if (d->pix) d->pix->remove();
    pixes.clear();
}

bool Totem::canAttack(double dist) {
    Entity* h = heroEntity(*this);
    if (!h || hit(h)) return false;
    // Only a totem that is fully up shoots.
    if (sprite->y != refY || attackDelay > 0) return false;
    if (!Mob::canSeeHero(dist)) return false;
    if (std::abs(h->sprite->x - sprite->x) >= dist) return false;
    double a = std::abs(getAngTo(h));
    // Blocks the 36 degrees around the vertical, both above and below: an angle of 76 degrees lies
    // between 72 and 108 and is refused, one of 63 is allowed.
    return a < 2 * M_PI / 5 || a > 3 * M_PI / 5;
}

void Totem::updateState(double) {
    if (state != MobState::Stand) return;
    Entity* h = heroEntity(*this);
    // The attack is tried first, so a hero 11 tiles away is shot at if the delay is over, and the
    // totem sinks only when no shot is possible.
    if (canAttack(C.aggroDist)) {
        set_state(MobState::Attack);
        return;
    }
    if (!h) return;
    // Height is measured from refY, not from the moving sprite, so the limits stay the same
    // whether it is up or down.
    double dx = std::abs(h->sprite->x - sprite->x), dy = h->sprite->y - refY;
    if (sprite->y != refY) {
        // It rises under 8 tiles and sinks beyond 10. Between them it stays as it is, so a hero
        // pacing at 9 does not make it bob.
        if (dx < 8 && dy <= 2 && dy > -5) set_state(MobState::Aggro);
    } else if (dx > 10 || dy > 2) {
        set_state(MobState::Hide);
    }
}

void Totem::ease(double to) {
    Totem* self = this;
    event->waitUntil([self, to](double dt) {
        auto& s = *self->sprite;
        // Covers 15% of the remaining way a step; the full 2.6 tiles take about 35 steps at a dt
        // of 1.
        s.set_y(s.y + (to - s.y) * 0.15 * dt);
        if (std::abs(to - s.y) < 0.01) {
            // The snap is needed, since canAttack, hurt and updateState compare y exactly.
            s.set_y(to);
            self->set_state(MobState::Stand);
            return true;
        }
        return false;
    });
}

MobState Totem::set_state(MobState s) {
    Totem* self = this;
    switch (s) {
        case MobState::Stand: play(rt::String("move")); break;
        case MobState::Aggro:
            upFx();
            play(rt::String("move"));
            ease(refY);
            break;
        case MobState::Hide:
            upFx();
            sprite->set_dir(9);
            play(rt::String("move"));
            ease(refY + oy);
            break;
        case MobState::Attack:
            // The delay starts with the opening, not with the shot.
            attackDelay = W->get(rt::String("reload")).toFloat();
            play(rt::String("open"), once(3));
            event->wait(0, [self] {
                // The totem may have died between the order and the shot.
                if (self->life < 1) return;
                auto b = rt::create<projectiles::RockBullet>(self, self->sprite->x, self->sprite->y - 1);
                self->weapons.push_back(b);
            });
            event->wait(1, [self] {
                self->play(rt::String("close"), once(3, [self] { self->set_state(MobState::Stand); }));
            });
            break;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void Totem::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved() || life < 1) return;
    Hero* h = heroOf(*this);
    if (!h || h->isRemoved() || getDistTo(h) > 3) return;
    auto& hb = *h->hitBounds;
    auto& tb = *hitBounds;
    double hx = h->sprite->x, tx = sprite->x;
    // Needs overlapping hit boxes and a hero more than 0.7 * 2.6 = 1.82 tiles above the base. The
    // top is at 2.6, so a hero who fell up to 0.78 tiles past it is still set back on it.
    if (!heroDead(*this) && hx + hb.xMax > tx + tb.xMin && hx + hb.xMin < tx + tb.xMax &&
        h->sprite->y < sprite->y - 0.7 * oy) {
        // The hero stands on the top and rides it; a rising hero passes.
        if (h->zAcc >= 0) {
            h->zAcc = 0;
            h->sprite->set_y(sprite->y - oy);
            h->setStand();
        }
        // Skips heroCollide, so riding does not count as running into the totem.
        return;
    }
    heroCollide();
}

void Totem::upFx() {
    auto tile = sprite->getCurrentTile();
    double scale = cellOf(*this), x0 = sprite->x;
    sfx(this, "sfxBank/mobs/totem_up_down.wav");
    // This run's own specks, which tell the callback when it is finished; pixes holds those of all
    // runs for remove.
    auto mine = std::make_shared<std::vector<std::shared_ptr<Dust>>>();
    auto counter = std::make_shared<int>(0);
    Totem* self = this;
    event->waitUntil([self, tile, scale, x0, mine, counter](double dt) {
        auto& s = *self->sprite;
        if (*counter <= 9) {
            // The shake is drawn around the saved x0, so it cannot drift; after ten calls x0 is
            // restored.
            s.set_x(x0 + srnd(0.07));
            (*counter)++;
            auto* root = self->game && self->game->level ? self->game->level->root2d.get() : nullptr;
            if (tile && root && tile->width > 4 && tile->height > 16) {
                auto d = std::make_shared<Dust>();
                int px = int(4 + rnd() * (tile->width - 4)), py = int(16 + rnd() * (tile->height - 16));
                // A speck is a single pixel cut from the totem's own picture, so it has a matching
                // colour.
                d->pix = rt::create<h2d::Bitmap>(tile->sub(px, py, 1, 1));
                d->pix->setPos(s.x * scale + rnd() * tile->width + tile->dx, self->refY * scale + tile->height + tile->dy);
                root->addChildAt(d->pix, Const::LAYER_HERO + 1);
                d->vx = rnd() - 0.5;
                d->vy = -2 * rnd();
                mine->push_back(d);
                self->pixes.push_back(d);
            }
        } else {
            s.set_x(x0);
        }
        if (*counter > 9 && mine->empty()) return true;
        auto* level = self->game ? self->game->level.get() : nullptr;
        // Runs backwards, so erasing a speck does not shift those still to be visited.
        for (size_t i = mine->size(); i-- > 0;) {
            auto d = (*mine)[i];
            auto& p = *d->pix;
            if (level && level->fcollide(p.x / scale, (p.y + d->vy * dt) / scale)) {
                d->vy = -0.5 * d->vy;
                d->bounce++;
            }
            if (level && level->fcollide((p.x + d->vx * dt) / scale, (p.y + d->vy * dt) / scale)) d->vx = -d->vx;
            p.setPos(p.x + d->vx * dt, p.y + d->vy * dt);
            d->vx *= std::pow(0.98, dt);
            d->vy += 0.1 * dt;
            // Fading starts with the first bounce and takes 40 steps from full opacity.
            if (d->bounce > 0) p.alpha -= 0.025 * dt;
            if (p.alpha <= 0) {
                p.remove();
                mine->erase(mine->begin() + long(i));
                auto& all = self->pixes;
                all.erase(std::remove(all.begin(), all.end(), d), all.end());
            }
        }
        return false;
    });
}

}  // namespace ent::p::monsters
