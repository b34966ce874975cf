// The laboratory fighters' moves: the run and strike, Deza's throw, the combo, the turret's and the
// Mother Brain's attacks, the arc jumps, the return home and the end of every action; the electric
// floor's test of a fighter.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "ent/l/projectiles/Shakram.h"
#include "game/Data.h"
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
#include "logic/LaboUI.h"
#include "map/Level.h"
#include "rt/Object.h"
#include "ui/ATB.h"
#include "ui/Bar.h"

namespace ent::l {

namespace {

using Options = Sprite::PlayOptions;

// Without looping the animation rests on its last frame, which passedHitFrame() accepts when the
// hit frame itself is out of reach.
Options movesOnce(double speed) {
    Options o;
    o.loop = false;
    o.speed = speed;
    return o;
}

// Decides whether the party's blows land or miss; with no game or no script data they miss.
bool movesLight(Game* g) {
    if (!g || g->scriptData.isNull()) return false;
    return rt::getField(g->scriptData, rt::String("light")).isTrue();
}

h2d::Layers* movesRoot(Game* g) { return g && g->level ? g->level->root2d.get() : nullptr; }

// The duration comes before the amplitude here, the reverse of the scroll's own order.
void movesShake(Game* g, Entity* e, double seconds, double amplitude) {
    if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(e), amplitude, seconds);
}

// Measured on the ground in tiles; the sprite's height z does not count.
double movesDist(Entity* e, double x, double y) { return std::hypot(e->sprite->x - x, e->sprite->y - y); }

void movesRefresh(logic::LaboModeIA* ia, bool life = true, bool mp = true) {
    if (!ia || !ia->atb) return;
    if (life) ia->atb->majLife();
    if (mp) ia->atb->majMp();
}

// The partner's combo sound.
const char* movesComboSound(const Fighter& p) {
    if (p.isNamed(EntityKind::ENpc, "Deza")) return "sfxBank/powers/deza.ogg";
    if (p.isNamed(EntityKind::ENpc, "Vadid")) return "sfxBank/powers/vadid.ogg";
    if (p.isNamed(EntityKind::ENpc, "Rariza")) return "sfxBank/powers/rariza.ogg";
    // For any other partner the combo goes on without this sound.
    return nullptr;
}

// The step (dx, dy) of a direction code.
int movesStepX(int d) { return (d & 3) - 1; }
// Code 9 gives (0, 1) and code 6 gives (1, 0).
int movesStepY(int d) { return (d >> 2) - 1; }

void movesTurnTo(Fighter* f, Fighter* target) {
    // The target rotation has to change too, since update() applies it again on every tick and
    // would undo a bare set_rotation(). Unlike setDir(), this leaves the home direction alone.
    f->targetRotation = f->getAngTo(target);
    f->set_rotation(f->targetRotation);
}

// The ally named by a robot's blow strikes the robot back once and jumps home, then frees the slot
// the robot's return waits on.
void movesCounter(const rt::Ref<Ally>& ally, const rt::Ref<Fighter>& robot) {
    Game* g = ally->game;
    rt::Ref<logic::LaboModeIA> ia = ally->ia;
    // Frees the slot only if it still names this ally, so another ally's retaliation is not
    // cancelled.
    auto clear = [ia, ally] {
        if (ia && ia->retaliateEnCours == ally) ia->retaliateEnCours = nullptr;
    };
    // Even when no counter-blow is possible the slot must be freed, or the robot's moveBack()
    // would go on waiting for it.
    if (!g || !g->event || robot->life <= 0 || robot->isRemoved()) {
        clear();
        return;
    }
    ally->isAttaking = true;
    ally->prepareMoveTo(robot.get());
    auto timer = makeCell<double>(5);
    // Stage 0 runs to the robot, stage 1 waits for the blow to land, stage 2 waits for the jump
    // home to finish.
    auto stage = makeCell<int>(0);
    auto h = makeCell<double>(0);
    g->event->waitUntil([ally, robot, ia, timer, stage, h, g, clear](double dt) {
        // An ally that dies or leaves the battle midway gives the slot up as well.
        if (!ally->inBattle() || ally->isRemoved() || ally->life <= 0) {
            clear();
            return true;
        }
        if (stage->value == 0) {
            timer->value -= dt / 60;
            // The run ends on contact, after 300 units of dt, or when the robot is gone; the time
            // limit matters because the course is fixed at the start.
            if (!robot->isRemoved() && !ally->collide(robot.get()) && timer->value >= 0) {
                ally->move(ally->speed * dt * std::cos(ally->targetRotation), ally->speed * dt * std::sin(ally->targetRotation));
                return false;
            }
            if (!robot->isRemoved()) ally->targetRotation = ally->getAngTo(robot.get());
            ally->play(rt::String("attack"), movesOnce(2));
            // Read after the attack animation has started, for stage 1 to compare with that
            // animation's frame.
            h->value = ally->getHitFrame();
            ally->fxAttack();
            stage->value = 1;
            return false;
        }
        if (stage->value == 1) {
            if (!ally->passedHitFrame(h->value)) return false;
            // The robot may have died or gone during the swing; the ally then goes home without a
            // blow.
            if (!robot->isRemoved() && robot->life > 0) {
                if (movesLight(g)) {
                    robot->tHurt(ally.get());
                    movesRefresh(ia.get());
                } else {
                    robot->miss();
                }
            }
            stage->value = 2;
            // Raised before jump(), which only lowers it on landing; otherwise stage 2 would take
            // the ally for landed on the next tick.
            ally->jumping = true;
            ally->jump(false, ally->firstPos.x, ally->firstPos.y, 1, 0.2);
            return false;
        }
        if (ally->jumping) return false;
        ally->isAttaking = false;
        // prepareMoveTo() had raised the speed to 0.2; this puts back the resting value.
        ally->speed = 0.05;
        ally->setDir(ally->firstPos.dir);
        clear();
        return true;
    });
}

}  // namespace

// passedHitFrame() compares strictly, so a value of 3 lets the blow land once the animation is
// beyond frame 3. Deza's throw in attack() waits on its own figure instead.
int32_t Fighter::getHitFrame() const {
    if (kind.tag == EntityKind::EHero) return 2;
    if (isNamed(EntityKind::ENpc, "Deza")) return 4;
    if (isNamed(EntityKind::EMob, "ZTankBot")) return 7;
    if (isNamed(EntityKind::EMob, "ZTurret")) return 4;
    return 3;
}

void Fighter::fxAttack() {
    const char* s = nullptr;
    if (kind.tag == EntityKind::ENpc)
        s = "sfxBank/fight/npc_punch.ogg";
    else if (kind.tag == EntityKind::EHero)
        s = "sfxBank/fight/hero_sword.wav";
    else if (isNamed(EntityKind::EMob, "ZSoldierBot"))
        s = "sfxBank/mobs/soldierBot.wav";
    else if (isNamed(EntityKind::EMob, "ZSpiderBot"))
        s = "sfxBank/mobs/spiderBot.wav";
    else if (isNamed(EntityKind::EMob, "ZTankBot"))
        s = "sfxBank/mobs/TankBot.ogg";
    else if (isNamed(EntityKind::EMob, "ZTurret"))
        s = "sfxBank/mobs/turret.wav";
    // A robot whose name is not listed above strikes without a sound.
    if (s) Sfx::playIfPresent(rt::String(s), this);
}

void Fighter::prepareMoveTo(Fighter* target) {
    if (auto* m = dynamic_cast<Mob*>(target))
        if (m->cursor) m->cursor->set_visible(false);
    // The angle is taken once, so the run is a straight line that does not follow a moving target;
    // the callers' time limit covers a miss.
    targetRotation = getAngTo(target);
    // Four times the resting 0.05, which the code that ends the move has to restore.
    speed = 0.2;
    play(rt::String("move"));
}

void Fighter::attack(const rt::Ref<Fighter>& target) {
    rt::Ref<Fighter> self(this);
    Game* g = game;
    if (!ia || !g || !g->event || !target) return;
    // Deza does not run: the blow is left to a projectile, and the ordinary strike and return
    // below are skipped.
    if (isNamed(EntityKind::ENpc, "Deza")) {
        Sfx::playIfPresent(rt::String("sfxBank/tactics/shakkram.wav"), this);
        targetRotation = getAngTo(target.get());
        ia->noMove = true;
        isAttaking = true;
        play(rt::String("attack"), movesOnce(4));
        g->event->waitUntil([self, target](double) {
            if (!self->inBattle()) return true;
            // Just under 3, so the throw leaves as soon as the animation reaches frame 3, even if
            // it stands exactly on it.
            if (!self->passedHitFrame(2.999)) return false;
            rt::create<projectiles::Shakram>(self, target);
            return true;
        });
        return;
    }
    // A combo needs a second ally in the waiting queue; with fewer than two waiting the hero makes
    // an ordinary strike.
    if (kind.tag == EntityKind::EHero && combo && ia->waitingAllies.size() >= 2) {
        // Copied out before the erase, which drops the queue's own reference to the partner.
        rt::Ref<Ally> partner = ia->waitingAllies[1];
        ia->waitingAllies.erase(ia->waitingAllies.begin() + 1);
        if (ia->laboUI) ia->laboUI->freeOwner();
        attackCombo(partner, target);
        return;
    }
    // noMove is lifted shortly after the blow, isAttaking not before moveBack() has brought the
    // fighter home.
    ia->noMove = true;
    isAttaking = true;
    prepareMoveTo(target.get());
    auto timer = makeCell<double>(5);
    g->event->waitUntil([self, target, timer, g](double dt) {
        if (!self->inBattle() || self->isRemoved()) return true;
        timer->value -= dt / 60;
        // When the time runs out the fighter strikes from wherever it stands, and the blow is not
        // tested for distance again.
        if (!self->collide(target.get()) && timer->value >= 0) {
            self->move(self->speed * dt * std::cos(self->targetRotation), self->speed * dt * std::sin(self->targetRotation));
            // An ally caught by the electric floor on its way gives up the strike; the return then
            // waits for its hurt animation to finish.
            if (self->testElectric()) {
                self->moveBack();
                return true;
            }
            return false;
        }
        self->targetRotation = self->getAngTo(target.get());
        self->play(rt::String("attack"), movesOnce(2));
        double h = self->getHitFrame();
        self->fxAttack();
        // A second loop takes over for the blow, as the running one has done its work and ends on
        // this tick.
        g->event->waitUntil([self, target, h, g](double) {
            if (!self->ia || self->ia->isFightOver()) return true;
            if (!self->passedHitFrame(h)) return false;
            logic::LaboModeIA* ia = self->ia.get();
            // The hero strikes at one and a half times the rule: a total of 22 becomes 33, of
            // which a robot loses 4. Other allies strike at the plain rule, and robots hit whether
            // or not there is light.
            if (self->kind.tag == EntityKind::EHero) {
                if (movesLight(g))
                    target->tHurt(self.get(), 1.5);
                else
                    target->miss();
            } else if (self->kind.tag == EntityKind::ENpc) {
                if (movesLight(g)) {
                    target->tHurt(self.get());
                    movesRefresh(ia);
                } else {
                    target->miss();
                }
            } else {
                target->tHurt(self.get());
                movesRefresh(ia);
            }
            g->event->wait(0.3, [self, target] {
                if (!self->ia) return;
                auto* ally = dynamic_cast<Ally*>(target.get());
                // A robot's blow on a living ally whose retaliation timer runs earns a
                // counter-blow.
                if (ally && ally->timerRetaliate > 0 && self->isRobot() && ally->life > 0 && !ally->isRemoved()) {
                    // The slot is filled before moveBack() is called below, because the robot's
                    // return holds as long as the slot names another fighter.
                    self->ia->retaliateEnCours = rt::Ref<Ally>(ally);
                    movesCounter(rt::Ref<Ally>(ally), self);
                }
                self->ia->noMove = false;
                // The answer is not needed, since the return follows either way; the call is there
                // for its effect on an ally standing in the zone.
                self->testElectric();
                self->moveBack();
            });
            return true;
        });
        return true;
    });
}

// Relies on attack() having checked the controller, the game and its event queue.
void Fighter::attackCombo(const rt::Ref<Ally>& partner, const rt::Ref<Fighter>& target) {
    rt::Ref<Fighter> self(this);
    Game* g = game;
    ia->removeWaiting(this);
    ia->removeWaiting(partner.get());
    timeBattle = 0;
    partner->timeBattle = 0;
    // Kept from before the two turn to the target, so that moveBack() can restore them at the end.
    int32_t dA = sprite->dir, dP = partner->sprite->dir;
    if (g->hero) g->hero->combo = false;
    ia->noMove = true;
    isAttaking = partner->isAttaking = true;
    double hA = getHitFrame(), hP = partner->getHitFrame();
    movesTurnTo(this, target.get());
    movesTurnTo(partner.get(), target.get());
    // One step, taken from the partner's direction, places both on opposite sides: with code 6 and
    // a target at (10, 5) the partner lands on (9, 5) and the hero on (11, 5).
    int dx = movesStepX(dP), dy = movesStepY(dP);
    double tx = target->sprite->x, ty = target->sprite->y;
    partner->jump(true, tx - dx, ty - dy, 1, 0.1);
    jump(true, tx + dx, ty + dy, 1, 0.1);
    auto stage = makeCell<int>(0);
    auto both = [self, partner, target] {
        movesTurnTo(self.get(), target.get());
        movesTurnTo(partner.get(), target.get());
    };
    // Both struck: each plays its attack, the camera shakes around the hero.
    auto strike = [self, partner, g, both](double shakeFor) {
        both();
        movesShake(g, self.get(), shakeFor, 2);
        partner->play(rt::String("attack"), movesOnce(2));
        self->play(rt::String("attack"), movesOnce(2));
        self->fxAttack();
        partner->fxAttack();
    };
    // Exactly one of the two finishes with endAction(), which frees the action slot; the other
    // resets its own gauge and speed in moveBack().
    auto returns = [self, partner, dA, dP](bool heroEnds) {
        if (heroEnds) {
            partner->moveBack(dP, false);
            self->moveBack(dA);
        } else {
            self->moveBack(dA, false);
            partner->moveBack(dP);
        }
    };
    // Stage 0 waits for both landings, stages 1, 3 and 5 for the hit frames of the three strikes,
    // and 100 idles through the pauses between them.
    g->event->waitUntil([=](double) {
        if (!self->inBattle()) return true;
        switch (stage->value) {
            case 0: {
                // jump() plays "move" in the air and "fight" on landing, so leaving "move" marks
                // the arrival; the jumping flag is not used here.
                if (self->sprite->get_currentAnim() == rt::String("move") || partner->sprite->get_currentAnim() == rt::String("move"))
                    return false;
                both();
                // If the floor catches one of them the combo is dropped before the first strike,
                // and noMove is lifted at once.
                if (self->testElectric() || partner->testElectric()) {
                    self->ia->noMove = false;
                    returns(false);
                    return true;
                }
                movesShake(g, self.get(), 0.5, 2);
                if (const char* s = movesComboSound(*partner)) Sfx::playIfPresent(rt::String(s), partner.get());
                partner->play(rt::String("attack"), movesOnce(2));
                Sfx::playIfPresent(rt::String("sfxBank/fight/combo.wav"), self.get());
                self->play(rt::String("attack"), movesOnce(2));
                self->fxAttack();
                partner->fxAttack();
                // Without light the combo stops at this first swing, and both go home one second
                // later.
                if (!movesLight(g)) {
                    target->miss();
                    g->event->wait(1, [self, returns] {
                        returns(false);
                        if (self->ia) self->ia->noMove = false;
                    });
                    return true;
                }
                stage->value = 1;
                return false;
            }
            case 1:
            case 3:
            case 5: {
                // Both must have reached their hit frames, so the slower animation sets the pace
                // of the series.
                if (!self->passedHitFrame(hA) || !partner->passedHitFrame(hP)) return false;
                if (stage->value == 5) {
                    // Damage falls on the third strike alone, for both fighters together, and the
                    // light is tested again for it.
                    if (movesLight(g) && !target->isRemoved()) {
                        target->tHurtCombo(partner.get());
                    } else {
                        target->miss();
                        target->play(rt::String("move"));
                    }
                    g->event->wait(0.5, [self, partner, returns] {
                        if (self->ia) self->ia->noMove = false;
                        self->testElectric();
                        partner->testElectric();
                        returns(true);
                    });
                    return true;
                }
                Options o;
                o.loop = false;
                // For show only: no damage, no lock and no pending reaction come with this
                // animation.
                if (!target->isRemoved()) target->play(rt::String("hurt"), o);
                // From stage 1 next is 2 and the loop resumes at 3; from stage 3 next is 4 and it
                // resumes at 5.
                int next = stage->value + 1;
                stage->value = 100;  // waiting for the pause between strikes
                g->event->wait(0.2, [self, partner, stage, next, strike] {
                    for (Fighter* f : std::initializer_list<Fighter*>{self.get(), partner.get()}) {
                        int d = f->sprite->dir;
                        // Moves each fighter a quarter of the way round the target. From (9, 5)
                        // facing 6 towards (10, 5) the first shift is (1, 1), to (10, 6); there it
                        // faces 1, and the second shift (1, -1) takes it to (11, 5), the opposite
                        // side.
                        double sx = next == 2 ? movesStepX(d) + movesStepY(d) : movesStepX(d) - movesStepY(d);
                        double sy = next == 2 ? movesStepX(d) + movesStepY(d) : movesStepY(d) - movesStepX(d);
                        f->sprite->set_x(f->sprite->x + sx);
                        f->sprite->set_y(f->sprite->y + sy);
                    }
                    strike(next == 2 ? 0.5 : 1.0);
                    // Set after strike() has started the new animations, otherwise the hit test
                    // would read the finished ones.
                    stage->value = next + 1;
                });
                return false;
            }
            default: return false;
        }
    });
}

// The turret fires from its place, so there is no run and no moveBack(); the shot ends the action
// itself.
void Fighter::attackTurret(const rt::Ref<Fighter>& target) {
    rt::Ref<Fighter> self(this);
    targetRotation = getAngTo(target.get());
    play(rt::String("attack"), movesOnce(2));
    double h = getHitFrame();
    fxAttack();
    if (!game || !game->event) return;
    game->event->waitUntil([self, target, h](double) {
        if (!self->ia || self->ia->isFightOver()) return true;
        if (!self->passedHitFrame(h)) return false;
        target->tHurt(self.get());
        movesRefresh(self->ia.get());
        // Aiming changed the rotation but not the home direction, which is therefore still good to
        // return to.
        self->setDir(self->firstPos.dir);
        self->endAction(1);
        return true;
    });
}

void Fighter::attackMotherBrain() {
    rt::Ref<Fighter> self(this);
    Game* g = game;
    Sfx::playIfPresent(rt::String("sfxBank/mobs/motherBrain.wav"), this);
    auto tile = ui::resTile("present/fx/attackMotherBrain.png");
    // The offset of -40 on both axes makes the bitmap grow around a point inside it and not from
    // its corner.
    auto t = tile->sub(0, 0, tile->width, tile->height, -40, -40);
    auto bmp = rt::create<h2d::Bitmap>(t);
    if (auto* r = movesRoot(g)) r->add(bmp, Const::LAYER_HERO + 1);
    bmp->setPos(sprite->x * 16, sprite->y * 16);
    bmp->scaleX = 0.1;
    bmp->scaleY = 0.05;
    bmp->alpha = 0.01;
    bmp->blendMode = h2d::BlendMode::Add;
    movesShake(g, this, 3, 3);
    g->event->waitUntil([self, bmp](double dt) {
        if (!self->inBattle()) {
            bmp->remove();
            return true;
        }
        // Growing by 5 percent for each unit of dt, the wave goes from 0.1 to 12 in about 99
        // units, while its opacity rises by the same factor from 0.01 to full.
        if (bmp->scaleX < 12) {
            double f = 1 + 0.05 * dt;
            bmp->set_scaleX(bmp->scaleX * f);
            bmp->set_scaleY(bmp->scaleY * f);
            bmp->alpha *= f;
            return false;
        }
        bmp->remove();
        self->fxAttack();
        // A copy, so that a change to the controller's list while the allies are being hurt cannot
        // upset the loop.
        auto allies = self->ia->allies;
        for (auto& a : allies)
            if (a->life > 0) a->tHurt(self.get());
        movesRefresh(self->ia.get());
        self->endAction(2);
        return true;
    });
}

// Moves the fighter along an arc from its own event queue. A caller that wants to wait on jumping
// must raise it first, as only the landing touches it here.
void Fighter::jump(bool trail, double x, double y, double height, double spd) {
    play(rt::String("move"), movesOnce(2));
    double d0 = movesDist(this, x, y);
    auto last = makeCell<double>(10000000);
    auto near = makeCell<bool>(false);
    auto counter = makeCell<int>(0);
    Fighter* self = this;  // the fighter's own queue
    event->waitUntil([self, trail, x, y, height, spd, d0, last, near, counter](double dt) {
        Game* g = self->game;
        if (trail) {
            // Leaves one image every six ticks, starting with the first.
            if (counter->value == 0 && movesRoot(g)) {
                auto t = self->sprite->getCurrentTile();
                if (t) {
                    auto b = rt::create<h2d::Bitmap>(t);
                    b->setPos(self->sprite->x * 16, (self->sprite->y - self->sprite->get_z()) * 16);
                    movesRoot(g)->add(b, Const::LAYER_HERO + 1);
                    // The fading runs in the game's queue, so it does not depend on the jumping
                    // fighter; an image at full opacity is gone after 20 units of dt.
                    g->event->waitUntil([b](double step) {
                        b->alpha -= step / 20;
                        if (b->alpha > 0) return false;
                        b->remove();  // the faded image leaves the level
                        return true;
                    });
                }
            }
            counter->value = (counter->value + 1) % 6;
        }
        double d = movesDist(self, x, y);
        // Close to the goal and low again, the one-shot animation gives way once to the plain
        // "move".
        if (d < 3 && self->sprite->get_z() < 1 && !near->value) {
            near->value = true;
            self->play(rt::String("move"));
        }
        // The height is 0 at the start, where d equals d0, reaches its peak halfway and falls back
        // to 0; a jump of no length stays on the ground and avoids the division.
        self->sprite->set_z(d0 > 1e-9 ? height * std::sin(std::abs(d * M_PI / d0)) : 0);
        // A large dt can carry the fighter past the goal, so a distance that grows again also
        // counts as landed; the position then snaps to the exact goal.
        if (d < 0.2 || (near->value && d > last->value)) {
            self->sprite->set_x(x);
            self->sprite->set_y(y);
            self->sprite->set_z(0);
            if (self->isRobot() && g && g->event) {
                rt::Ref<Fighter> keep(self);
                // A robot stays marked as jumping for up to a second more, which delays whatever
                // waits on the flag, its moveBack() included.
                g->event->wait(hxd::Math::random(), [keep] {
                    keep->jumping = false;
                    keep->play(rt::String("move"));
                });
            } else {
                self->jumping = false;
                self->play(rt::String("fight"));
            }
            return true;
        }
        // Dividing by d makes the pace constant: with a speed of 0.2 and dt 1 each tick covers 0.4
        // tiles. The landing test above keeps d from being near zero here.
        double k = 2 * spd * dt / d;
        self->sprite->set_x(self->sprite->x + k * (x - self->sprite->x));
        self->sprite->set_y(self->sprite->y + k * (y - self->sprite->y));
        last->value = d;
        return false;
    });
}

void Fighter::moveBack(std::optional<int32_t> direction, bool finish, bool report) {
    rt::Ref<Fighter> self(this);
    rt::Ref<logic::LaboModeIA> c = ia;
    if (!c || !game || !game->event) return;
    // Held for the whole return; the three ways out of the loop below (removed, named by the
    // retaliation, back home) each give it back once.
    c->doLock(this, true, "moveBack");
    auto stage = makeCell<int>(0);
    game->event->waitUntil([self, c, stage, direction, finish, report](double) {
        if (self->isRemoved()) {
            c->doLock(self.get(), false, "moveBack");
            return true;
        }
        if (stage->value == 0) {
            // Lets a hurt animation play out, be it from a blow or from the electric floor, before
            // the jump replaces it.
            if (self->sprite->get_currentAnim() == rt::String("hurt")) return false;
            // Another fighter in the slot is still striking back, and this one has to stay within
            // its reach.
            if (c->retaliateEnCours && c->retaliateEnCours.get() != self.get()) return false;
            if (c->retaliateEnCours.get() == self.get()) {
                // Named by the retaliation: no return of its own; its unit comes back.
                c->retaliateEnCours = nullptr;
                self->speed = 0.05;
                if (self->isRobot())
                    self->play(rt::String("move"));
                else
                    self->play(rt::String("fight"));
                c->doLock(self.get(), false, "moveBack");
                return true;
            }
            self->jumping = true;
            self->jump(false, self->firstPos.x, self->firstPos.y, 1, 0.2);
            stage->value = 1;
            return false;
        }
        // Landing is not enough: while a monster is still dying, the end of the action and with it
        // the next turn are held back.
        if (self->jumping || !c->noMonsterDying()) return false;
        self->isAttaking = false;
        if (finish) {
            // With finish but without report the fighter is home, yet the action slot stays taken
            // and its gauge is not reset here.
            if (report) self->endAction(3);
        } else {
            self->play(rt::String("fight"));
            // The same reset that endAction() does, but without freeing the action slot, which
            // belongs to the other fighter of the combo.
            self->timeBattle = 0;
            self->speed = 0.05;
            c->removeWaiting(self.get());
        }
        if (direction) self->setDir(*direction);
        c->doLock(self.get(), false, "moveBack");
        return true;
    });
}

void Fighter::endAction(int32_t idle, bool release) {
    // Only zero is told apart: 1, 2 and 3 have the same effect, and 0 leaves the animation alone
    // for a dying fighter.
    if (idle != 0) play(rt::String(isRobot() ? "move" : "fight"));
    timeBattle = 0;
    if (isAlly() && ia) {
        ia->sousMenuOrSelect = false;
        if (auto* a = dynamic_cast<Ally*>(this)) a->notSeleted();
        // The menu is released only if it belongs to this fighter, so another ally's open menu is
        // left as it is.
        if (ia->laboUI && ia->laboUI->owner.get() == this) ia->laboUI->freeOwner();
        ia->removeWaiting(this);
        combo = false;
    }
    speed = 0.05;
    // Done after the gauge, the queue and the speed are reset, so that whoever acts next finds
    // this fighter at rest.
    if (release && ia) ia->set_isActionRunning(nullptr);
    if (ia && ia->atb) ia->atb->majLife();
}

// More than a question: when it answers true the shock has already been applied. Robots are
// immune, and without a current electric floor the answer is false.
bool Fighter::testElectric() {
    if (!ia || !ia->currentElectric) return false;
    if (!isAlly()) return false;
    if (!ia->inZone(sprite->x, sprite->y)) return false;
    becomeElectrified();
    return true;
}

// Costs no life and takes no lock; what holds the fighter up is the "hurt" animation, which
// moveBack() waits out.
void Fighter::becomeElectrified() {
    electrified = true;
    flash();
    Sfx::playIfPresent(rt::String("sfxBank/hitElectric.ogg"), this);
    auto sheet = ui::resTile("present/fx/electric arcs.png");
    // Six frames of 48 by 32 pixels; at 15 frames a second the arcs last 0.4 seconds, a little
    // less than the pause before "fight" returns.
    auto tiles = sheet->sub(0, 0, 288, 32)->split(6);
    auto a = rt::create<h2d::Anim>(tiles, 15.0);
    a->loop = false;
    a->setPos(sprite->x * 16 - 16, sprite->y * 16 - 32);
    if (auto* r = movesRoot(game)) r->add(a, Const::LAYER_HERO + 1);
    h2d::Anim* raw = a.get();
    a->onAnimEnd = [raw] {
        rt::Ref<h2d::Anim> keep(raw);
        raw->onAnimEnd = nullptr;
        raw->remove();
    };
    Options o;
    o.loop = false;
    play(rt::String("hurt"), o);
    rt::Ref<Fighter> self(this);
    if (game && game->event)
        game->event->wait(0.5, [self] {
            if (!self->isRemoved()) self->play(rt::String("fight"));
        });
}

}  // namespace ent::l
