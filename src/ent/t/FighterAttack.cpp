// The tactics unit's exchanges: the melee blow with the Dalkin's shield and at most one
// counter-attack, the ranged shot and the heal. Each ends through the HUD's fame display, which
// waits for the duel bars.
#include <algorithm>
#include <cmath>

#include "ent/t/Fighter.h"
#include "ent/t/Projectile.h"
#include "game/Game.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "logic/TacticsIA.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

namespace ent::t {

// Plays one exchange between two units as a chain of timed callbacks, from the wind-up to the fame
// display. attack picks a shot, a skipped counter or a melee blow; the blow waits for the
// animation, calls tHurt once, and settles when both units have finished moving. It may then call
// attack on the target with firstBlow false, handing over onDone so that the last blow reports the
// end. distAttack leaves onDone to its projectile, and heal calls it when the healer is back on
// the ground.
void Fighter::attack(const rt::Ref<Fighter>& tgt, bool firstBlow, rt::Callback<void()> onDone) {
    rt::Ref<Fighter> self(this);
    auto* iaRaw = game->tacticsIA.get();
    if (!iaRaw) return;
    rt::Ref<logic::TacticsIA> ia(iaRaw);
    double dist = getDistTo(tgt.get());
    // With a rangeMax of 3, a target at distance 2 is shot at, while one at distance 1 gets the
    // melee blow below.
    if (weapon && weapon->rangeMax >= 2 && dist > 1) {
        distAttack(tgt, std::move(onDone));
        return;
    }
    // A weapon with a minimum range of 2 or more cannot answer an adjacent attacker, so its
    // counter is skipped and the exchange goes straight to the fame display. As a first blow it
    // still strikes.
    if (weapon && weapon->rangeMin >= 2 && !firstBlow && dist == 1) {
        game->ui->playFame(std::move(onDone), 0.5);
        return;
    }
    if (ia->tacticsLifeBar) ia->tacticsLifeBar->show(self, tgt, firstBlow);
    rt::Ref<Fighter> victim = tgt;
    double g = victim->sprite->x, h = victim->sprite->y;
    rt::Callback<void()> after;
    rt::Ref<Fighter> shield;
    auto d = ia->getDalkin();
    if (tgt != d && tgt->pSide && d && ia->dalkinProtect && firstBlow && tgt->getDistTo(d.get()) < 2) {
        double ox = d->sprite->x, oy = d->sprite->y;
        d->setDir(hxd::Direction::from(sprite->x - d->sprite->x, sprite->y - d->sprite->y));
        int code = d->sprite->dir;
        // Moves the protector half a cell from the target along the direction it faces. Code 6
        // unpacks to column +1, row 0, so it stands at the target's x + 0.5 and the same y.
        d->sprite->set_x(tgt->sprite->x + 0.5 * ((code & 3) - 1));
        d->sprite->set_y(tgt->sprite->y + 0.5 * ((code >> 2) - 1));
        victim = d;
        shield = d;
        g = d->sprite->x, h = d->sprite->y;
        // A shielded blow is never answered, since the counter-attack further down requires
        // firstBlow.
        firstBlow = false;
        after = [d, ox, oy] {
            d->game->event->wait(0.5, [d, ox, oy] {
                d->sprite->set_x(ox);
                d->sprite->set_y(oy);
            });
        };
    }
    event->wait(0.3, [self, tgt, victim, shield, g, h, after, firstBlow, onDone, ia] {
        if (!logic::TacticsIA::running(ia.get())) return;
        sfx("sfxBank/tactics/TAttack.wav", self.get());
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [self] { self->play(rt::String("stand")); };
        self->play(rt::String("attack"), o);
        auto t = makeCell(0.0);
        auto landed = makeCell(false);
        auto shake = makeCell(0.15);
        self->game->event->waitUntil([=](double dt) {
            if (!logic::TacticsIA::running(ia.get())) return true;
            t->value += dt;
            if (t->value > 30 || self->sprite->get_currentFrame() > self->hitCoeff * self->sprite->get_frameCount()) {
                // The condition above stays true on later steps, so this flag keeps the damage to
                // a single hit while the shaking goes on.
                if (!landed->value) {
                    landed->value = true;
                    if (shield) {
                        sfx("sfxBank/tactics/dalkinShield.ogg", shield.get());
                        shield->tHurt(self.get(), 0.2);
                    } else
                        tgt->tHurt(self.get());
                }
                // Shakes around the fixed point g, h rather than the current position, so the
                // offsets do not add up. The strength falls from 0.15 to 0 in about 15 steps.
                victim->sprite->set_x(g + hxd::Math::srand(shake->value));
                victim->sprite->set_y(h + hxd::Math::srand(shake->value));
                shake->value = std::max(0.0, shake->value - 0.01 * dt);
            }
            // The exchange settles only once the blow has landed (at the latest after 30 steps).
            if (!landed->value) return false;
            if (self->sprite->get_currentAnim() == rt::String("attack")) return false;
            // tHurt puts a survivor back to standing only after its bar has drained and a further
            // pause, so this also waits for the bars. A unit at 0 life stays in its hurt
            // animation, hence the life test, without which the wait would not end.
            if (victim->life >= 1 && victim->sprite->get_currentAnim() == rt::String("hurt")) return false;
            // The exact position matters: a standing unit's y is a whole number, and at 2.9
            // instead of 3 get_py would give row 1 instead of 2.
            victim->sprite->set_x(g);
            victim->sprite->set_y(h);
            double delay = tgt->life > 0 ? 0.5 : 1.5;
            if (after) after();
            // Passing false limits the exchange to two blows, because the answering attack cannot
            // meet this condition again.
            if (firstBlow && tgt->get_freezeFactor() > 0 && tgt->life >= 1 && !tgt->stillFreezing)
                tgt->attack(self, false, onDone);
            else
                self->game->ui->playFame(onDone, delay);
            return true;
        });
    });
}

void Fighter::distAttack(const rt::Ref<Fighter>& tgt, rt::Callback<void()> onDone) {
    rt::Ref<Fighter> self(this);
    rt::Ref<logic::TacticsIA> ia(game->tacticsIA.get());
    game->event->wait(0.3, [self, tgt, onDone, ia] {
        if (!logic::TacticsIA::running(ia.get())) return;
        if (ia->tacticsLifeBar) ia->tacticsLifeBar->show(self, tgt, true);
        auto done = makeCell(false);
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [done] { done->value = true; };
        self->play(rt::String("attack"), o);
        auto t = makeCell(0.0);
        self->game->event->waitUntil([self, tgt, onDone, t](double dt) {
            t->value += dt;
            if (!(t->value > 30 || self->sprite->get_currentFrame() > self->hitCoeff * self->sprite->get_frameCount()))
                return false;
            // Damage is not dealt here; the projectile receives the shooter, the target and
            // onDone.
            rt::create<Projectile>(rt::Ref<Entity>(tgt), self, onDone, self->sprite->x, self->sprite->y, 0.0);
            return true;
        });
        double tx = tgt->sprite->x, ty = tgt->sprite->y;
        // Waits for the shooter's animation to end, then puts the target back where it stood when
        // the shot began, unless it has been removed.
        self->game->event->waitUntil([self, tgt, done, tx, ty](double) {
            if (!done->value) return false;
            if (tgt->isRemoved()) return true;
            tgt->sprite->set_x(tx);
            tgt->sprite->set_y(ty);
            self->play(rt::String("stand"));
            return true;
        });
    });
}

void Fighter::heal(const rt::Ref<Fighter>& tgt, rt::Callback<void()> onDone) {
    rt::Ref<Fighter> self(this);
    event->wait(0.3, [self, tgt, onDone] {
        Sprite::PlayOptions o;
        o.loop = false;
        self->play(rt::String("heal"), o);
        self->sprite->set_z(0.1);
        self->game->event->waitUntil([self, tgt, onDone](double dt) {
            self->sprite->set_z(self->sprite->get_z() + dt / 300);
            if (self->sprite->get_z() < 0.2) return false;
            // Heals 20 to 49 points, at the top of the healer's rise: from 0.1 to 0.2 at 1/300 a
            // step, about 30 steps. Coming down to 0 takes about 60.
            tgt->isHealed(20 + int32_t(hxd::Math::random() * 30));
            self->game->event->waitUntil([self, onDone](double dt) {
                double z = self->sprite->get_z() - dt / 300;
                if (z > 0) {
                    self->sprite->set_z(z);
                    return false;
                }
                self->sprite->set_z(0);
                self->play(rt::String("stand"));
                if (onDone) onDone();
                return true;
            });
            return true;
        });
    });
}

}  // namespace ent::t
