/*
 * Gives five pirates their fighting styles on top of the shared Mob behaviour. For each, set_state
 * opens a state with its animation, attack box and timers, and update runs the base step, stops if
 * the pirate is idle, then moves it by state. Control goes from Patrol to an attack and back,
 * through animation callbacks or through a decaying speed. Timers and callbacks hold a counted
 * reference to the pirate, so it outlives them even when removed from play.
 */
#include "ent/dd/Pirates.h"

#include <cmath>

#include "ent/dd/Objects.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "hxd/snd/Channel.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::dd {

QV_REFLECT(ent::dd::PirateRed, "ent.dd.PirateRed") { b.field("attackTime", &PirateRed::attackTime); }
QV_REFLECT(ent::dd::PirateLee, "ent.dd.PirateLee") { b.field("attackTime", &PirateLee::attackTime); }
QV_REFLECT(ent::dd::PirateBlack, "ent.dd.PirateBlack") { b.field("attackCount", &PirateBlack::attackCount); }
QV_REFLECT(ent::dd::PirateGirl, "ent.dd.PirateGirl") {
    b.field("moveDist", &PirateGirl::moveDist);
    b.field("acc", &PirateGirl::acc);
    b.field("hasChain", &PirateGirl::hasChain);
}
QV_REFLECT(ent::dd::PirateBig, "ent.dd.PirateBig") { b.field("attackCount", &PirateBig::attackCount); }

namespace pirates {
namespace {

// Nothing of its own in these states, nor while a script drives it.
bool idle(Mob& m) {
    return m.scriptLock || m.isRemoved() || m.is(MobState::Fall) || m.is(MobState::Hurt) || m.is(MobState::Dead);
}

}  // namespace
}  // namespace pirates

// Takes one step toward the hero on both axes and reports true only when no step was needed. With
// D 1.5 and the hero at x 10, a pirate between 8.5 and 11.5 and within 0.25 on y has arrived. A
// blocked step still counts as moving, so a pirate stuck behind an obstacle does not report
// arrival.
bool walkTo(Mob& m, double k, double D, double dt) {
    double hx = m.heroX(), hy = m.heroY(), step = k * dt;
    bool moved = false;
    if (m.sprite->x < hx - D) {
        m.face(6);
        m.move(step, 0);
        moved = true;
    } else if (m.sprite->x > hx + D) {
        m.face(4);
        m.move(-step, 0);
        moved = true;
    }
    if (m.sprite->y < hy - 0.25) {
        m.move(0, step);
        moved = true;
    } else if (m.sprite->y > hy + 0.25) {
        m.move(0, -step);
        moved = true;
    }
    return !moved;
}

// ---------------------------------------------------------------- Red

void PirateRed::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_state(MobState::Patrol);
}

// Attack is entered with attackTime at 0, which update reads as the wind-up. No callback leads
// back to Patrol; update does that when the lunge has faded.
void PirateRed::set_state(MobState s) {
    Mob::set_state(s);
    if (s != MobState::Attack) return;
    attackTime = 0;
    setAttack(0.2, 0.9, -0.8, -0.5);
    playLoop("stand");
    rt::Ref<PirateRed> self(this);
    // The random wait of 0.2 to 0.7 keeps several Reds from kicking in step.
    waitIn(0.2 + 0.5 * hxd::Math::random(), MobState::Attack, [self] {
        self->set_attacking(true);
        self->sound("sfxBank/fight/dd_kick.wav");
        self->playOnce("attack", 1, [self] {
            self->set_attacking(false);
            self->playOnce("attack_rev");
        });
    });
}

void PirateRed::update(double dt) {
    // Keeps the pirate alive to the end of the step, even if something called from here removes
    // it.
    rt::Ref<PirateRed> self(this);
    Mob::update(dt);
    if (pirates::idle(*this)) return;
    switch (state) {
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol:
            // Two chances to attack: a good one once in place, and a small one from wherever he
            // stands, so he sometimes kicks at thin air.
            if (walkTo(*this, 0.03, 1.5, dt) && chance(0.3)) {
                set_state(MobState::Attack);
                break;
            }
            if (chance(0.01)) set_state(MobState::Attack);
            break;
        case MobState::Attack:
            // attackTime doubles as the lunge speed. Ten steps of dt 1 bring it to 0.1; after the
            // kick it shrinks by a fifth per step and drops under 0.01 on the 11th. During the
            // wind-up it is 0, so neither branch runs.
            if (attacking) {
                attackTime += 0.01 * dt;
                move(attackTime * facing() * dt, 0);
            } else if (attackTime > 0) {
                attackTime *= std::pow(0.8, dt);
                if (attackTime < 0.01) set_state(MobState::Patrol);
            }
            break;
        case MobState::Escape: escapeStep(0.036, dt); break;
        default: break;
    }
}

// ---------------------------------------------------------------- Lee

void PirateLee::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    hurtRecover = 0.15;
    fallRecover = 0.5;
    forceFall = true;
    set_state(MobState::Patrol);
}

void PirateLee::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (name == rt::String("move") || name == rt::String("standup")) o.speed = 2.5;
}

// Remembers the old state before the base call replaces it, since the kick's sound is cut only
// when an attack was interrupted.
void PirateLee::set_state(MobState s) {
    MobState prev = state;
    Mob::set_state(s);
    // The flying kick lifts him off the ground, so any change of state has to put him back on it.
    sprite->set_z(0);
    rt::Ref<PirateLee> self(this);
    switch (s) {
        // Turns him to the hero whenever a patrol begins, which may undo the about-face made in
        // turn.
        case MobState::Patrol: faceTo(game ? game->hero.get() : nullptr); break;
        case MobState::Attack:
            attackTime = 0;
            setAttack(0.2, 0.9, -1.0, -0.7);
            playLoop("stand");
            set_attacking(true);
            // May hold null when there is no sound to play, hence the test before stop.
            kickSound = Sfx::playIfPresent(rt::String("sfxBank/mobs/dd_kick_lee.ogg"), this);
            playOnce("attack", 1, [self] {
                self->set_attacking(false);
                self->playOnce("attack_rev");
            });
            break;
        case MobState::Fall:
        case MobState::Hurt:
        case MobState::Dead:
            if (prev == MobState::Attack && kickSound) kickSound->stop();
            kickSound = nullptr;
            break;
        case MobState::Special:
            sound("sfxBank/mobs/dd_shuriken.ogg");
            playOnce("throw");
            break;
        default: break;
    }
}

// Ends a run: he turns round, then either pauses or throws a star, with even odds. Both ways plan
// about 0.5 seconds until Patrol, but the Stand roll in update can cut a pause short.
void PirateLee::turn() {
    face(hxd::Direction::INVERT[size_t(sprite->dir)]);
    rt::Ref<PirateLee> self(this);
    if (randomInt(2) == 1) {
        set_state(MobState::Stand);
        waitIn(0.5, MobState::Stand, [self] { self->set_state(MobState::Patrol); });
        return;
    }
    set_state(MobState::Special);
    waitIn(0.2, MobState::Special, [self] {
        self->set_state(MobState::Stand);
        // The star starts just in front of him, at height 0.5. It must be given his direction,
        // because its flight follows its own facing.
        auto star = rt::create<Shuriken>(self->sprite->x + self->facing() * 0.25, self->sprite->y);
        star->sprite->set_z(0.5);
        star->face(self->sprite->dir);
        self->waitIn(0.3, MobState::Stand, [self] { self->set_state(MobState::Patrol); });
    });
}

void PirateLee::update(double dt) {
    rt::Ref<PirateLee> self(this);
    Mob::update(dt);
    if (pirates::idle(*this)) return;
    double hx = heroX(), hy = heroY();
    switch (state) {
        case MobState::Stand:
            if (chance(0.05)) set_state(MobState::Patrol);
            break;
        case MobState::Patrol: {
            // Runs straight ahead rather than to the hero, while drifting toward his y by 1% of
            // the gap per unit of dt: a gap of 2 closes by 0.02 in one step of dt 1.
            bool ok = move(0.1 * dt * facing(), (hy - sprite->y) * (1 - std::pow(0.99, dt)));
            if (heroInFront() && std::abs(hx - sprite->x) < 1 && chance(0.1)) {
                set_state(MobState::Attack);
                break;
            }
            // A blocked run turns at once. Otherwise he may turn once he has run more than 5 past
            // the hero, for example facing left at x 4 with the hero at 10.
            if (!ok)
                turn();
            else if (chance(0.1) && ((facing() < 0 && sprite->x < hx - 5) || (facing() > 0 && sprite->x > hx + 5)))
                turn();
            break;
        }
        case MobState::Attack:
            if (attacking) {
                attackTime += 0.01 * dt;
            } else if (attackTime > 0) {
                attackTime *= std::pow(0.8, dt);
                if (attackTime < 0.01) {
                    set_state(MobState::Patrol);
                    // Leaving here matters: set_state has just put him on the ground, and the
                    // lines below would lift him again.
                    break;
                }
            }
            move((attackTime * facing() * 2 + 0.02) * dt, 0);
            // Height follows the same value as the speed, so he rises and sinks with the kick: at
            // 0.1 it is about 0.3.
            sprite->set_z(std::sin(attackTime * 15) * attackTime * 3);
            break;
        case MobState::Escape: escapeStep(0.024, dt); break;
        default: break;
    }
}

// ---------------------------------------------------------------- Black

void PirateBlack::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_state(MobState::Patrol);
}

void PirateBlack::set_state(MobState s) {
    Mob::set_state(s);
    // The count covers attacks made in a row; going back to Patrol ends the row.
    if (s == MobState::Patrol) attackCount = 0;
    if (s != MobState::Attack) return;
    attackCount++;
    setAttack(0.3, 0.8, -1.0, -0.7);
    playLoop("stand");
    rt::Ref<PirateBlack> self(this);
    // Each further attack in a row comes faster: the wait is 0.2 to 0.7 for the first and 0.1 to
    // 0.35 for the second. The count is raised before this line, so it is never 0 here.
    waitIn((0.2 + 0.5 * hxd::Math::random()) / attackCount, MobState::Attack, [self] {
        self->set_attacking(true);
        self->sound("sfxBank/fight/dd_punch.wav");
        self->playOnce("attack", 1, [self] {
            self->set_attacking(false);
            // Three times in five he breaks off; otherwise he goes on, but only with the hero
            // still in front of him.
            if (randomInt(5) > 1)
                self->set_state(MobState::Patrol);
            else
                self->set_state(self->heroInFront() ? MobState::Attack : MobState::Patrol);
        });
    });
}

void PirateBlack::update(double dt) {
    rt::Ref<PirateBlack> self(this);
    Mob::update(dt);
    if (pirates::idle(*this)) return;
    switch (state) {
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol:
            // Attacks as soon as he arrives, with no roll, from much closer than the other
            // walkers.
            if (walkTo(*this, 0.024, 0.5, dt)) {
                set_state(MobState::Attack);
                break;
            }
            if (chance(0.01)) set_state(MobState::Attack);
            break;
        case MobState::Escape: escapeStep(0.024, dt); break;
        default: break;
    }
}

// ---------------------------------------------------------------- Girl

void PirateGirl::construct(const rt::String& k, double x, double y) {
    // Set ahead of the base construct, because play chooses animation names by this flag.
    hasChain = true;
    Mob::construct(k, x, y);
    requiredHits = 5;
    // The chain doubles her damage; losing it in set_state halves the value again, so 7 becomes 14
    // and later 7.
    attackValue = rt::clampToInt(attackValue * 2.0);
    forceFall = true;
    set_state(MobState::Patrol);
}

void PirateGirl::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (name == rt::String("move")) o.speed = 0.7;
}

// Puts the chain version in place of the four animations that have one. Callers keep using the
// plain names, and others such as "attack_rev" pass unchanged.
void PirateGirl::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    bool chained = hasChain && (name == rt::String("attack") || name == rt::String("hurt") ||
                                name == rt::String("move") || name == rt::String("stand"));
    Mob::play(chained ? name + rt::String("_chain") : name, std::move(options));
}

void PirateGirl::set_state(MobState s) {
    // The first fall or death takes the chain for good. The flag is cleared in the same block, so
    // a later fall cannot halve attackValue again.
    if ((s == MobState::Fall || s == MobState::Dead) && hasChain) {
        hasChain = false;
        attackValue = rt::clampToInt(attackValue / 2.0);
        forceFall = false;
    }
    Mob::set_state(s);
    rt::Ref<PirateGirl> self(this);
    // Prepares the run-up of the chainless kick: a distance budget from 1 to 2 and a slow start.
    if (s == MobState::Special) {
        moveDist = 1 + hxd::Math::random();
        acc = 0.01;
    }
    if (s != MobState::Attack) return;
    if (hasChain)
        setAttack(0.3, 1.3, -0.7, -0.7 + 0.6);
    else
        setAttack(0.3, 0.8, -1.0, -0.7);
    // Shared by both attacks. It reads hasChain when it runs, after any wait, and turns the attack
    // on 0.2 into a chain swing or 0.1 into a kick.
    auto swing = [self] {
        bool chain = self->hasChain;
        self->sound(chain ? "sfxBank/fight/dd_chain.wav" : "sfxBank/fight/dd_kick.wav");
        self->playOnce("attack", 2, [self] {
            self->set_attacking(false);
            // Goes on two times in five, and only with the hero in front. The chain swings again
            // from where she stands, while the kick needs a new run-up through Special.
            if (randomInt(5) > 1 || !self->heroInFront())
                self->set_state(MobState::Patrol);
            else
                self->set_state(self->hasChain ? MobState::Attack : MobState::Special);
        });
        self->waitIn(chain ? 0.2 : 0.1, MobState::Attack, [self] { self->set_attacking(true); });
    };
    if (hasChain)
        waitIn(0.2, MobState::Attack, swing);
    else
        swing();
}

void PirateGirl::update(double dt) {
    rt::Ref<PirateGirl> self(this);
    Mob::update(dt);
    if (pirates::idle(*this)) return;
    // With the chain she strikes directly; without it she has to run first, and Special leads on
    // to Attack.
    auto choice = [this] { set_state(hasChain ? MobState::Attack : MobState::Special); };
    switch (state) {
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol:
            if (walkTo(*this, 0.04, 1.5, dt)) {
                choice();
                break;
            }
            if (chance(0.01)) choice();
            break;
        case MobState::Special: {
            acc += 0.006 * dt;
            // The budget shrinks by acc while she moves 1.5 times that, so a budget of 1 lasts 17
            // steps of dt 1 and covers about 1.6.
            moveDist -= acc * dt;
            sprite->set_currentSpeed(acc * 10);
            bool ok = move(acc * facing() * dt * 1.5, 0);
            // An obstacle ends the run early, and she kicks anyway.
            if (!ok || moveDist < 0) set_state(MobState::Attack);
            break;
        }
        case MobState::Escape: escapeStep(0.06, dt); break;
        default: break;
    }
}

// ---------------------------------------------------------------- Big

void PirateBig::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    sprite->setShadow(16, 5);
    pushBackValue = 0.2;
    forceFall = true;
    set_state(MobState::Patrol);
}

void PirateBig::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    if (name == rt::String("move")) o.speed = 2;
}

void PirateBig::ddHurt(Entity* attacker, int32_t hits, double push, bool fall) {
    // Three single hits in four are dodged without damage. He faces the attacker first because the
    // hop goes backward, away from the side he faces.
    if (hits == 1 && randomInt(4) != 0) {
        faceTo(attacker);
        set_state(MobState::Special);
        return;
    }
    Mob::ddHurt(attacker, hits, push, fall);
}

void PirateBig::set_state(MobState s) {
    Mob::set_state(s);
    rt::Ref<PirateBig> self(this);
    switch (s) {
        case MobState::Patrol: attackCount = 0; break;
        case MobState::Attack:
            attackCount++;
            setAttack(0.3, 1.3, -1.0, -0.7);
            playLoop("stand");
            // The swing and the timer that turns the attack on start together; the attack stays on
            // from 0.25 until the swing ends.
            waitIn(0, MobState::Attack, [self] {
                self->playOnce("attack", 2, [self] {
                    self->set_attacking(false);
                    self->playOnce("attack_rev", 3, [self] {
                        // After the return he strikes again one time in three, without looking
                        // whether the hero is still there.
                        self->set_state(randomInt(3) != 0 ? MobState::Patrol : MobState::Attack);
                    });
                });
                self->waitIn(0.25, MobState::Attack, [self] {
                    self->sound("sfxBank/fight/dd_punch.wav");
                    self->set_attacking(true);
                });
            });
            break;
        case MobState::Special: {
            sound("sfxBank/mobs/dd_big_evade.wav");
            // Speed 0 holds the jump frame in the air. Landing sets it to 1, the animation then
            // ends and its callback returns him to Patrol.
            playOnce("jump", 0, [self] { self->set_state(MobState::Patrol); });
            // With dt 1 the hop peaks near 0.64 and lasts about 17 steps, carrying him some 0.7
            // backward.
            auto v = makeCell<double>(-0.15);
            // The hop ends with the state: a later hop never moves Big twice.
            event->waitUntil([self, v](double dt) {
                if (self->state != MobState::Special) return true;
                self->sprite->set_z(self->sprite->get_z() - v->value * dt);
                v->value += 0.02 * dt;
                self->move((1 - self->sprite->dir % 4) * 0.04 * dt, 0);
                if (self->sprite->get_z() >= 0) return false;
                self->sprite->set_z(0);
                self->sprite->set_currentSpeed(1);
                return true;
            });
            break;
        }
        default: break;
    }
}

void PirateBig::update(double dt) {
    rt::Ref<PirateBig> self(this);
    Mob::update(dt);
    if (pirates::idle(*this)) return;
    switch (state) {
        case MobState::Stand: set_state(MobState::Patrol); break;
        case MobState::Patrol:
            if (walkTo(*this, 0.04, 1.7, dt) && chance(0.1)) {
                set_state(MobState::Attack);
                break;
            }
            if (chance(0.03)) set_state(MobState::Attack);
            break;
        case MobState::Attack:
            // He pushes forward only while the blow is live; the wind-up and the return are made
            // on the spot.
            if (attacking) move(facing() * 0.07 * dt, 0);
            break;
        case MobState::Escape: escapeStep(0.016, dt); break;
        default: break;
    }
}

}  // namespace ent::dd
