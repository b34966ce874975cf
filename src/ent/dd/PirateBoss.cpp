/*
 * Drives a boss fight as a state machine: set_state starts the animations, sounds and timers of a
 * state, and update moves the boss for as long as that state lasts. Patrol is the hub, from which
 * rolls and distances lead to a punch, a hop or a charge. A charge ends in a grab or, against an
 * obstacle, in a stun, and a stun ends in a hop. Callbacks from animations and the event queue
 * bring the boss back to Patrol. The animation speed is shared state too: speed 0 marks a stun
 * that is being held.
 */
#include "ent/dd/PirateBoss.h"

#include <cmath>

#include "ent/dd/Hero.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "hxd/Direction.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::dd {

QV_REFLECT(ent::dd::PirateBoss, "ent.dd.PirateBoss") {
    b.field("acc", &PirateBoss::acc);
    b.field("conseqHits", &PirateBoss::conseqHits);
    b.field("lockAttack", &PirateBoss::lockAttack);
}

void PirateBoss::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_state(MobState::Patrol);
    // Remembers the side the boxes were laid for; update lays them again when the boss turns.
    curDir = sprite->dir;
    layBoxes();
    sprite->setShadow(24, 10);
    sprite->set_shadowY(1);
    pushBackValue = 0.4;
    requiredHits = 10;
    forceFall = true;
    hurtRecover = 0.225;
    if (game && game->ui) game->ui->initBossLife(rt::Ref<Entity>(this));
}

int32_t PirateBoss::difficulty() const {
    return game && game->state && game->state->gameMode ? *game->state->gameMode : 0;
}

void PirateBoss::layBoxes() {
    // Resets the bounds before shifting them, so repeated calls do not add up. The hit box then
    // sits 0.125 toward the facing side.
    initBounds(1.0, 0.8, 1.0, 2.5);
    hitBounds->xMin += facing() * 0.125;
    hitBounds->xMax += facing() * 0.125;
}

void PirateBoss::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (name == rt::String("charge") || name == rt::String("charge_start"))
        o.speed = 2;
    else if (name == rt::String("hurt"))
        o.speed = 2.5;
    else if (name == rt::String("move"))
        o.speed = 1;
}

// During a stun he can be struck only while the frame is held. While the hurt animation plays,
// strikes are refused, which spaces them out.
bool PirateBoss::canBeHit() { return Mob::canBeHit() && (state != MobState::Stun || sprite->get_currentSpeed() == 0); }

void PirateBoss::set_state(MobState s) {
    if (s == MobState::Hurt && state == MobState::Stun) {
        // Still stunned: the hurt replays, and its end holds the frame again.
        sound("sfxBank/mobs/default_hurt.wav");
        // The state stays Stun, so the timer started on entering it keeps running and strikes
        // cannot prolong that wait.
        sprite->set_currentFrame(0);
        sprite->set_currentSpeed(3);
        return;
    }
    // Taken before the base call changes state; Escape and Special both depend on where the boss
    // came from.
    MobState prev = state;
    Mob::set_state(s);
    rt::Ref<PirateBoss> self(this);
    Entity* hero = game ? game->hero.get() : nullptr;
    switch (s) {
        case MobState::Patrol: sprite->set_z(0); break;
        case MobState::Attack:
            setAttack(0.6, 1.7, -1.7, -1.2);
            playLoop("stand");
            // Two chains run side by side from the end of this wind-up. One plays the swing and
            // its return and then goes to Patrol; the other turns the attack on 0.25 after the
            // swing starts. The end of the swing turns it off.
            waitIn(difficulty() == 0 ? 0.15 : 0.05, MobState::Attack, [self] {
                self->playOnce("attack", 2, [self] {
                    self->set_attacking(false);
                    self->playOnce("attack_rev", 4, [self] { self->set_state(MobState::Patrol); });
                });
                self->waitIn(0.25, MobState::Attack, [self] {
                    self->sound("sfxBank/fight/dd_punch.wav");
                    self->set_attacking(true);
                });
            });
            break;
        case MobState::Escape:
            // Only rising from a fall gives this chance of a grab: a hero standing within reach is
            // caught at once, without a charge.
            if (prev != MobState::Fall) break;
            attackBounds->set(-0.5, -1.5, 0.5, 0);
            if (auto* h = rt::classCast<Fighter>(hero);
                h && h->canBeHit() && std::abs(sprite->y - h->sprite->y) < 0.4 &&
                h->hitWith(*attackBounds, sprite->x, sprite->y, sprite->get_z())) {
                // Charge is entered first because its entry resets acc and starts its own
                // animation, which catchHero then replaces with the grab.
                set_state(MobState::Charge);
                catchHero();
            }
            break;
        case MobState::Special: hop(prev); break;
        case MobState::Stun:
            sound("sfxBank/mobs/dd_boss_stun.wav");
            playOnce("hurt", 3, [self] { self->sprite->set_currentSpeed(0); });
            // After 1.7 seconds the waiter still holds on until the speed is 0, so a hurt replay
            // in progress finishes before the hop. It gives up if another state has taken over.
            event->wait(1.7, [self] {
                self->event->waitUntil([self](double) {
                    if (self->state != MobState::Stun) return true;
                    if (self->sprite->get_currentSpeed() != 0) return false;
                    self->set_state(MobState::Special);
                    return true;
                });
            });
            break;
        case MobState::Charge:
            acc = 0;
            sound("sfxBank/mobs/dd_boss_charge.ogg");
            setAttack(0.75, 1.25, -1.5, 0);
            // While acc is 0, update does not run chargeStep, so the boss stays in place through
            // the wind-up. The state test keeps a late callback from launching a charge that was
            // broken off.
            playOnce("charge_start", 1, [self] {
                if (self->state != MobState::Charge) return;
                self->acc = 0.05;
                self->playOnce("charge");
            });
            break;
        default: break;
    }
}

// Jumps backward, away from the hero, while facing him. A repeated hop keeps its direction, since
// prev is then Special.
void PirateBoss::hop(MobState prev) {
    auto clear = makeCell<bool>(true);
    if (prev != MobState::Special) {
        face(sprite->x < heroX() ? 6 : 4);
        // With an obstacle 1.5 behind him, one time in three he turns round, so that the backward
        // hop carries him toward the hero's side instead.
        if (game && game->level && game->level->fcollide(sprite->x - facing() * 1.5, sprite->y - 0.5) && randomInt(3) == 0)
            face(hxd::Direction::INVERT[size_t(sprite->dir)]);
    }
    rt::Ref<PirateBoss> self(this);
    // Speed 0 freezes the landing animation in the air; touching down sets it to 3 and lets it
    // finish. The next state is picked only then, and a hop that was blocked on the way is not
    // repeated.
    playOnce("land", 0, [self, clear] {
        if (clear->value && randomInt(3) == 0)
            self->set_state(MobState::Special);
        else
            self->set_state(MobState::Patrol);
    });
    // Negative values rise. With dt 1 the height peaks near 0.66 and the boss lands on the 13th
    // step, about 1.7 from where he started.
    auto v = makeCell<double>(-0.15);
    sound("sfxBank/fight/dd_jump.ogg");
    // The hop ends with the state: a later hop never moves the boss twice.
    event->waitUntil([self, v, clear](double dt) {
        if (self->state != MobState::Special) return true;
        double s = 1.3 * dt;
        self->sprite->set_z(self->sprite->get_z() - s * v->value);
        v->value += 0.02 * s;
        // The direction is 4 for left and 6 for right, so the factor is 1 for left and -1 for
        // right: the opposite of the facing.
        if (!self->move((1 - self->sprite->dir % 4) * 0.1 * s, 0)) clear->value = false;
        if (self->sprite->get_z() >= 0) return false;
        self->sprite->set_z(0);
        self->sprite->set_currentSpeed(3);
        return true;
    });
}

void PirateBoss::ddHurt(Entity* attacker, int32_t hits, double push, bool fall) {
    // Set before any branch, so even a dodged strike delays the next punch by 0.4 seconds.
    lockAttack = 0.4;
    // Negative means behind. Facing right at x 10, an attacker at 9 gives -1 and stuns; one at 9.7
    // gives -0.3 and counts as in front.
    if ((attacker->sprite->x - sprite->x) * facing() < -0.5) {
        Mob::ddHurt(attacker, hits, 0.05, false);
        if (state != MobState::Fall && state != MobState::Dead) set_state(MobState::Stun);
        return;
    }
    // A single hit may be dodged, one time in four on difficulty 0 and one in three otherwise.
    // Returning here means no damage and no step in the series.
    if (hits == 1 && (difficulty() == 0 ? randomInt(4) == 0 : randomInt(3) == 0)) {
        set_state(MobState::Special);
        return;
    }
    if (push == 0 && fall) push = 0.2;
    double now = clock ? clock() : rt::stamp();
    bool knock = false;
    // The window runs from the first strike of a series, as later ones leave hitTime alone.
    // Strikes at 0, 0.8 and 1.6 seconds knock him down; a third at 2.1 starts a new series
    // instead.
    if (now - hitTime > 2) {
        hitTime = now;
        conseqHits = 1;
    } else if (++conseqHits == 3) {
        knock = true;
        while (hitCount % requiredHits >= requiredHits - 2) hitCount--;
    }
    // Passes on the series' verdict in place of the caller's fall flag, and half the push: a fall
    // given without a push becomes 0.2 and arrives as 0.1.
    Mob::ddHurt(attacker, hits, push / 2, knock);
}

void PirateBoss::update(double dt) {
    rt::Ref<PirateBoss> self(this);
    Mob::update(dt);
    // Tested after the base update, which may have removed the boss; scriptLock also holds him
    // still during his victory animation.
    if (scriptLock || isRemoved()) return;
    lockAttack -= dt / 60;
    switch (state) {
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Attack:
            if (attacking) move(facing() * 0.15 * dt, 0);
            break;
        case MobState::Escape: escapeStep(0.016, dt); break;
        case MobState::Patrol: patrolStep(dt); break;
        case MobState::Charge:
            if (acc > 0) chargeStep(dt);
            break;
        default: break;
    }
    // Comes last so that a turn made anywhere above is caught in the same step.
    if (sprite->dir != curDir && !isRemoved()) {
        curDir = sprite->dir;
        layBoxes();
    }
}

void PirateBoss::patrolStep(double dt) {
    auto* api = game ? game->heroApi : nullptr;
    if (api && api->isDead()) {
        if (chance(0.1)) {
            // Locks update until the win animation ends, so no second roll can restart it.
            scriptLock = true;
            sound("sfxBank/mobs/dd_boss_ahah.ogg");
            rt::Ref<PirateBoss> self(this);
            playOnce("win", 1, [self] {
                self->scriptLock = false;
                self->set_state(MobState::Patrol);
            });
        }
        return;
    }
    double hx = heroX(), hy = heroY(), step = 0.04 * dt;
    bool moved = false;
    if (sprite->x < hx - 2.5) {
        face(6);
        move(step, 0);
        moved = true;
    } else if (sprite->x > hx + 2.5) {
        face(4);
        move(-step, 0);
        moved = true;
    }
    // The rolls below return as soon as they change state; otherwise the closing lines could
    // replace a new hop or charge with a punch.
    if (std::abs(sprite->x - hx) < 2 && chance(0.03)) {
        set_state(MobState::Special);
        return;
    }
    if (std::abs(sprite->y - hy) < 1) {
        if ((hx - sprite->x) * facing() > 3 && chance(0.06)) {
            set_state(MobState::Charge);
            return;
        }
        // At 19 life or less he may charge from any distance, not just when the hero is more than
        // 3 ahead.
        if (life <= 19 && chance(0.02)) {
            set_state(MobState::Charge);
            return;
        }
    }
    if (sprite->y < hy - 0.3) {
        move(0, step);
        moved = true;
    } else if (sprite->y > hy + 0.5) {
        move(0, -step);
        moved = true;
    }
    // While still walking he seldom punches; once in place he does so as soon as lockAttack has
    // run out.
    if (moved && !chance(0.01)) return;
    if (!(api && api->isDead()) && lockAttack < 0) set_state(MobState::Attack);
}

void PirateBoss::chargeStep(double dt) {
    // From 0.05 the speed reaches its cap of 0.4 in about 35 steps of dt 1 on difficulty 0, and in
    // about 18 on the others.
    acc = std::min(0.4, acc + (difficulty() == 0 ? 0.01 : 0.02) * dt);
    double y0 = sprite->y;
    // Only x movement is asked for, so a changed y means that an obstacle pushed him aside, and it
    // counts as a collision.
    bool clear = move(acc * facing() * dt, 0) && sprite->y == y0;
    auto* h = rt::classCast<Fighter>(game ? game->hero.get() : nullptr);
    // The hero is tested before the obstacle, so one standing against a wall is grabbed rather
    // than saved by it.
    if (h && h->canBeHit() && std::abs(sprite->y - h->sprite->y) < 0.4 &&
        h->hitWith(*attackBounds, sprite->x, sprite->y, sprite->get_z())) {
        catchHero();
    } else if (!clear) {
        if (game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.5, 0.5);
        set_state(MobState::Stun);
        // Holds the first stun frame at once, which lets the boss be struck immediately and lets
        // the stun end right after its 1.7 seconds.
        sprite->set_currentSpeed(0);
    }
}

void PirateBoss::catchHero() {
    auto* h = rt::classCast<Hero>(game ? game->hero.get() : nullptr);
    if (!h) return;
    rt::Ref<Hero> hero(h);
    hero->setLock(true);
    hero->sprite->set_visible(false);
    // The state remains Charge during the grab; a zero acc is what stops chargeStep from moving
    // him or catching again.
    acc = 0;
    sound("sfxBank/mobs/dd_boss_special.ogg");
    rt::Ref<PirateBoss> self(this);
    playOnce("take", 1, [self, hero] {
        // With dt 1 the leap peaks near 5.25 and comes down after about 42 steps. The loop
        // animation speeds up all the while.
        auto v = makeCell<double>(-1.0);
        self->playLoop("take_loop", 1.5);
        self->event->waitUntil([self, hero, v](double dt) {
            self->sprite->set_z(self->sprite->get_z() + v->value * dt * -0.5);
            v->value += 0.05 * dt;
            self->sprite->set_currentSpeed(self->sprite->get_currentSpeed() + 0.2 * dt);
            if (self->sprite->get_z() >= 0) return false;
            self->sprite->set_z(0);
            if (self->game->scroll) self->game->scroll->shake(rt::Ref<Entity>(self.get()), 1.0, 0.5);
            self->playOnce("crounch");
            self->sound("sfxBank/fight/hero_hurt.wav");
            self->event->wait(0.2, [self, hero] {
                // The hero is unlocked, moved to the boss and shown before the blow, so its push
                // and fall start from the landing spot. An attackValue of 10 deals 17.
                hero->setLock(false);
                hero->sprite->set_x(self->sprite->x);
                hero->sprite->set_y(self->sprite->y);
                hero->sprite->set_visible(true);
                hero->ddHurt(self.get(), rt::clampToInt(self->attackValue * 1.7), 0.4, true);
                hero->faceTo(self.get());
                self->playOnce("land", 1, [self] { self->set_state(MobState::Patrol); });
            });
            return true;
        });
    });
}

}  // namespace ent::dd
