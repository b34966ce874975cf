/*
 * Flies a thrown projectile out in a straight line and then back towards its owner. The heading is
 * set once at launch; each update moves it and, while outbound, looks for the first robot it
 * touches. That touch, or a distance above 10, calls waitRetour, which turns it round and leaves a
 * waiter that removes it and ends the owner's action.
 */
#include "ent/l/projectiles/Shakram.h"

#include <algorithm>
#include <cmath>

#include "ent/l/Fighter.h"
#include "ent/l/Mob.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "logic/LaboModeIA.h"
#include "rt/Reflect.h"

namespace ent::l::projectiles {

QV_REFLECT(ent::l::projectiles::Shakram, "ent.l.projectiles.Shakram") {
    b.field("cpt", &Shakram::cpt);
    b.field("ang", &Shakram::ang);
    b.field("retour", &Shakram::retour);
}

void Shakram::construct(const rt::Ref<Fighter>& o, const rt::Ref<Fighter>& tgt) {
    retour = false;
    hitted.clear();
    cpt = 0.01;
    ang = 0;
    Projectile::construct(ProjectileKind{ProjectileKind::PShakram, nullptr}, o, std::trunc(o->sprite->x), std::trunc(o->sprite->y - 0.5));
    initBounds(0.5, 0.5, 0.5, 0.5, true);
    speed = 0.4;
    play(rt::String("move"));
    sprite->setShadow(8, 8);
    ang = o->getAngTo(nullptr, tgt->sprite->x + 0.5, tgt->sprite->y + 0.5);
    target = tgt;
}

void Shakram::update(double dt) {
    Projectile::update(dt);
    if (isRemoved()) return;
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
    cpt += dt;
    // The move above also serves the flight back; only the search for a robot stops here.
    if (retour) return;
    if (getDistTo(owner.get()) > 10) {
        waitRetour();
        return;
    }
    if (!target || !target->ia) return;
    auto robots = target->ia->monsters;
    for (auto& m : robots) {
        if (m->isAlly() || std::find(hitted.begin(), hitted.end(), m.get()) != hitted.end()) continue;
        if (!m->hit(this)) continue;
        hitted.push_back(m.get());
        bool light = game && !game->scriptData.isNull() && rt::getField(game->scriptData, rt::String("light")).isTrue();
        if (light)
            m->tHurt(dynamic_cast<Fighter*>(owner.get()), 1.0);
        else
            m->miss();
        waitRetour();
        return;
    }
}

void Shakram::waitRetour() {
    ang = target && !target->isRemoved() ? target->getAngTo(owner.get()) : getAngTo(owner.get());
    if (target && target->isRemoved()) ang = getAngTo(owner.get());
    retour = true;
    auto best = makeCell<double>(getDistTo(owner.get()));
    rt::Ref<Shakram> self(this);
    if (!game || !game->event) return;
    // The heading is not corrected on the way back, so a growing distance means the owner was
    // passed: 3.0, 2.6, 2.6 flies on, then 2.7 ends it, as does anything below 1. Early removal
    // ends the owner's action too. The captured self keeps the projectile alive until then.
    game->event->waitUntil([self, best](double) {
        double d = self->getDistTo(self->owner.get());
        if (d >= 1 && d <= best->value && !self->isRemoved()) {
            best->value = d;
            return false;
        }
        self->remove();
        if (auto* f = dynamic_cast<Fighter*>(self->owner.get())) f->endAction(1);
        return true;
    });
}

}  // namespace ent::l::projectiles
