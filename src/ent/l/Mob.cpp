/*
 * Runs a laboratory robot from its monster row to its death. Construction enters it in the
 * battle's monsters list, which candidates and the Mother Brain's last blow read, and remove takes
 * it out again. Between attacks update lets some kinds wander and carries the two markers along;
 * chooseAction draws a target from candidates and starts the attack. Ordinary robots leave at once
 * when they die, while ZMotherBrain stays, marked dead, until a flash driven by the event queue
 * has finished.
 */
#include "ent/l/Mob.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/Explode.h"
#include "ent/l/Ally.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "logic/LaboModeIA.h"
#include "map/Level.h"
#include "rt/Reflect.h"
#include "ui/ATB.h"
#include "ui/Bar.h"

namespace ent::l {

QV_REFLECT(ent::l::Mob, "ent.l.Mob") {
    b.constructor<rt::String, double, double>();
    b.field("isConfuse", &Mob::isConfuse);
    b.field("dead", &Mob::dead);
    b.field("waiting", &Mob::waiting);
    b.method("becomeConfuse", &Mob::becomeConfuse);
}

namespace {

// Null without a game or level; callers then skip adding their sprite to the scene.
h2d::Layers* mobRoot(Game* g) { return g && g->level ? g->level->root2d.get() : nullptr; }

// Builds a hidden animated marker above the hero layer. The offset sits in the tiles, so update
// can place the marker at the robot's own position without knowing the kind.
rt::Ref<h2d::Anim> mobMarker(Game* g, const char* path, int frames, int dx, int dy, double speed) {
    auto tiles = ui::resTile(path)->split(frames);
    for (auto& t : tiles) {
        t->dx = dx;
        t->dy = dy;
    }
    auto a = rt::create<h2d::Anim>(tiles, speed);
    if (auto* r = mobRoot(g)) r->add(a, Const::LAYER_HERO + 1);
    a->set_visible(false);
    return a;
}

void mobBurst(Mob* m) { rt::create<ent::fx::Explode>(m, std::nullopt, std::nullopt, nullptr, 0.3); }

}  // namespace

void Mob::construct(const rt::String& kindName, double x, double y) {
    dead = false;
    waiting = 0;
    // A damaged row fails before anything joins the game's lists.
    if (Data::monster) monster_row::check(Data::monster->resolve(rt::Value(kindName), true));
    Fighter::construct(EntityKind::mob(kindName), x, y);
    FirstPosition = {x, y};
    if (ia) ia->monsters.push_back(rt::Ref<Mob>(this));
    if (game && game->event) {
        rt::Ref<Mob> self(this);
        // The random delay keeps robots built together from animating in step. By the time it runs
        // the robot may be gone or playing its hurt animation, which must not be cut short.
        game->event->wait(hxd::Math::random(), [self] {
            if (!self->isRemoved() && self->sprite->get_currentAnim() != rt::String("hurt")) self->play(rt::String("move"));
        });
    }
    rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(kindName), false) : rt::Value();
    auto num = [&](const char* f) { return rt::getField(row, rt::String(f)); };
    stats.life = num("life").toInt();
    stats.defense = 0;
    stats.attack = num("attack").toInt();
    stats.speed = num("speed").toFloat();
    stats.xp = num("xp").toInt();
    life = stats.life;
    // A row without a text name falls back to the kind name.
    name = num("name").isString() ? num("name").asString() : kindName;
    takeWeapon(*this, statsRow("monster", kindName));
    int cdx = -27, cdy = -16;
    if (kindName == rt::String("ZSoldierBot")) cdx = -25;
    if (kindName == rt::String("ZSpiderBot")) cdx = -22;
    if (kindName == rt::String("ZTurret")) cdx = -20, cdy = -24;
    cursor = mobMarker(game, "ui/cursor.png", 0, cdx, cdy, 15);
    isConfuse = false;
    iconeConfuse = mobMarker(game, "present/fx/iconeConfuse.png", 3, -7, kindName == rt::String("ZTurret") ? -48 : -32, 7);
}

bool Mob::wanders() const {
    return isNamed(EntityKind::EMob, "ZSoldierBot") || isNamed(EntityKind::EMob, "ZSpiderBot") ||
           isNamed(EntityKind::EMob, "ZTankBot");
}

void Mob::update(double dt) {
    Fighter::update(dt);
    // The base update may have removed the robot, and its markers with it.
    if (isRemoved()) return;
    // Sprite positions are in cells and the markers' in pixels, 16 to a cell.
    double sx = sprite->x * 16, sy = sprite->y * 16;
    if (cursor) cursor->setPos(sx, sy);
    if (iconeConfuse) iconeConfuse->setPos(sx, sy);
    if (ia && !ia->noMove && wanders() && !isAttaking && sprite->get_currentAnim() != rt::String("hurt")) {
        waiting -= dt;
        // A new heading is drawn every 30 units of dt. Each axis gets a speed between -0.01 and
        // 0.01 cells per unit: a draw of 0.75 gives 0.005.
        if (waiting <= 0) {
            vx = (2 * hxd::Math::random() - 1) / 100;
            vy = (2 * hxd::Math::random() - 1) / 100;
            waiting = 30;
        }
        move(vx * dt, vy * dt);
        // Past 3 cells from the start the heading is reversed: an offset of 2.4 by 2 is about 3.12
        // cells away and turns the robot round.
        if (std::hypot(sprite->x - FirstPosition.x, sprite->y - FirstPosition.y) > 3) {
            vx = -vx;
            vy = -vy;
        }
    }
}

std::vector<rt::Ref<Fighter>> Mob::candidates() {
    std::vector<rt::Ref<Fighter>> out;
    if (!ia) return out;
    // The list counts this robot too, so confusion needs at least one other. The Mother Brain is
    // never a victim of it.
    if (isConfuse && ia->monsters.size() >= 2)
        for (auto& m : ia->monsters)
            if (m.get() != this && m->life >= 1 && !m->isNamed(EntityKind::EMob, "ZMotherBrain")) out.push_back(m);
    // With no other robot to strike, confusion is dropped early and the living allies become the
    // targets.
    if (out.empty() && isConfuse) {
        isConfuse = false;
        if (iconeConfuse) iconeConfuse->set_visible(false);
    }
    if (out.empty())
        for (auto& a : ia->allies)
            if (a->life >= 1) out.push_back(a);
    return out;
}

void Mob::chooseAction() {
    auto list = candidates();
    if (list.empty()) {
        // Nobody to strike: the turn ends at once.
        endAction(1);
        return;
    }
    // The draw is below 1, so the index stays inside the list: with three targets, 0.7 gives 2.1,
    // cut to 2. An empty list has already returned above.
    rt::Ref<Fighter> target = list[size_t(hxd::Math::random() * double(list.size()))];
    if (isNamed(EntityKind::EMob, "ZMotherBrain"))
        attackMotherBrain();
    else if (isNamed(EntityKind::EMob, "ZTurret"))
        attackTurret(target);
    else {
        speed = 0;
        attack(target);
    }
    // Confusion lasts for one action, whichever attack was started.
    isConfuse = false;
    if (iconeConfuse) iconeConfuse->set_visible(false);
}

void Mob::becomeConfuse() {
    isConfuse = true;
    if (iconeConfuse) iconeConfuse->set_visible(true);
}

void Mob::remove() {
    if (ia) {
        auto& m = ia->monsters;
        // Matches by identity, so other robots of the same kind stay in the list.
        m.erase(std::remove(m.begin(), m.end(), rt::Ref<Mob>(this)), m.end());
        if (ia->atb) ia->atb->removeFrom(this);
    }
    if (cursor) cursor->remove();
    if (iconeConfuse) iconeConfuse->remove();
    Fighter::remove();
}

void Mob::die() {
    // A robot already removed does not die twice. One marked dead passes here and is stopped by
    // the checks further down.
    if (isRemoved() && !dead) return;
    if (!isNamed(EntityKind::EMob, "ZMotherBrain")) {
        if (isRemoved()) return;
        mobBurst(this);
        Sfx::playIfPresent(rt::String("sfxBank/mobs/default_death.wav"), this);
        // Removal drops the list's reference, which may be the last one; this one keeps the robot
        // valid for the base die call.
        rt::Ref<Mob> keep(this);
        remove();
        Fighter::die();
        return;
    }
    if (dead) return;
    rt::Ref<logic::LaboModeIA> c = ia;
    // The lock is released under the same key when the flash ends, so both calls must keep the
    // same text.
    if (c) c->doLock(this, true, "motherBrain");
    dead = true;
    Sfx::playIfPresent(rt::String("sfxBank/mobs/motherBrain.wav"), this);
    auto t = ui::resTile("present/fx/mineDark.png");
    auto flash = rt::create<h2d::Bitmap>(t->sub(0, 0, t->width, t->height, -112, -112));
    flash->setPos((sprite->x - 0.5) * 16, (sprite->y - 1) * 16);
    flash->scaleX = 0.1;
    flash->scaleY = 0.05;
    flash->alpha = 0.1;
    flash->blendMode = h2d::BlendMode::Add;
    if (auto* r = mobRoot(game)) r->add(flash, Const::LAYER_HERO + 2);
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 2, 6);
    rt::Ref<Mob> self(this);
    if (!game || !game->event) return;
    // Called again until it returns true. Width and opacity grow by 5% per unit of dt: from 0.1 to
    // 20 takes about 109 units, leaving alpha near 20.4. That then shrinks by 10% per unit for
    // about 30 more, down to 0.9, before the burst.
    game->event->waitUntil([self, flash, c](double dt) {
        if (flash->scaleX < 20) {
            double f = std::pow(1.05, dt);
            flash->set_scaleX(flash->scaleX * f);
            flash->set_scaleY(flash->scaleY * f);
            flash->alpha *= f;
            return false;
        }
        if (flash->alpha > 0.9) {
            flash->alpha *= std::pow(0.9, dt);
            return false;
        }
        flash->remove();
        mobBurst(self.get());
        self->remove();
        if (c) {
            // Works on a copy, because robots killed by the blow erase themselves from the live
            // list. The Mother Brain has just been removed, so it does not strike itself.
            auto rest = c->monsters;
            for (auto& m : rest) m->tHurt(self.get(), 1000);
            c->doLock(self.get(), false, "motherBrain");
            // The turn is ended only if it was the Mother Brain's own; otherwise another fighter's
            // action would be cut off.
            if (c->isActionRunning == self) self->endAction(0);
        }
        return true;
    });
}

}  // namespace ent::l
