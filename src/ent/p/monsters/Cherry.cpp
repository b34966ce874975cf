/*
 * Runs the boss as a state machine: set_state records the new state first and then starts its
 * work, and longer moves go on as polls and timers on the event queue. In a room, Start fills the
 * life bar, Stand counts down `sleep`, and Jump draws one action whose last animation returns it
 * to Stand. Special is the chase, where update raises `speed`, updateRun moves by it and
 * obstacleJump watches the ground ahead. Polls and timers test the state, and the chase's numbered
 * ones also `chaseRun`, so that work left over from an earlier state ends without acting.
 */
#include "ent/p/monsters/Cherry.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/fx/SwordRunner.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/objects/Props.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p::monsters {

// Only these two fields are reachable by name through reflection; the bag, the callbacks and the
// chase's counters are not.
QV_REFLECT(ent::p::monsters::Cherry, "ent.p.monsters.Cherry") {
    b.field("sleep", &Cherry::sleep);
    b.field("roomPivotX", &Cherry::roomPivotX);
}

namespace cherry {
namespace {

// The test for a downward zAcc matters at take-off: on the step that sets zAcc to -0.6 the boss
// may still touch the ground, and onGround alone would end the jump there.
bool landed(Mob& m) { return m.zAcc > 0 && m.onGround(); }

// Whether the animation shows frame f, or its last frame when it has fewer.
bool reached(Sprite& s, double f) { return s.get_currentFrame() >= std::min(f, double(s.get_frameCount() - 1)); }

}  // namespace
}  // namespace cherry

void Cherry::construct(const rt::String& k, double x, double y) {
    sleep = roomPivotX = refill = 0;
    actions.clear();
    lastAction = -1;
    jumping = false;
    Mob::construct(k, x, y);
    // One tile wide and two tall, measured from the feet; the yMin of -2 also sets the height of
    // the bolts, as 0.75 * -2 puts a kick's bolt 1.5 tiles up.
    collideBounds->set(-0.5, -2, 0.5, 0);
    hitBounds->set(-0.5, -2, 0.5, 0);
    set_wkind(WeaponKind::WDefault);
    // The bar stays away until entrance() asks for it, so a chase runs without one.
    if (game && game->ui) game->ui->removeBossBar();
}

void Cherry::initC() {
    Mob::initC();
    C.speed = speed = 0.22;
}

void Cherry::set_wkind(WeaponKind k) {
    // The record is the same for every kind; only `wkind` remembers which was asked for.
    W = weaponRecord(0, 0, 0, 0, 0, 0.1);
    wkind = k;
}

void Cherry::releaseCallbacks() {
    // The script's continuation may hold references of its own, so it is dropped before the base
    // lets go of the rest.
    onStart = nullptr;
    Mob::releaseCallbacks();
}

// The low two bits of dir hold the horizontal step plus one: dir 6 gives 2 - 1 = 1, rightwards,
// and dir 4 gives 0 - 1 = -1, leftwards.
double Cherry::facing() const { return double((sprite->dir & 3) - 1); }

// Angle 0 looks right and pi left. Both the target and the current rotation are set, so facing()
// is already right for the move that follows.
void Cherry::facePivot() { targetRotation = sprite->x < roomPivotX ? 0 : M_PI; set_rotation(targetRotation); }

// Half the view's width in tiles is added to the scroll position: a view 40 tiles wide scrolled to
// 50 ends at 70. Without a game it gives 0.
double Cherry::viewRight() const {
    double w = game && game->sfx ? game->sfx->width : 0;
    double sx = game && game->scroll ? game->scroll->x : 0;
    return sx + w / cellOf(*this) * 0.5;
}

// Mode 0 rests twice as long; an unset mode counts like the other modes.
int32_t Cherry::restSteps() const {
    auto mode = game && game->state ? game->state->gameMode : std::nullopt;
    return mode && *mode == 0 ? 30 : 15;
}

int32_t Cherry::kickJumpBolts() const {
    auto mode = game && game->state ? game->state->gameMode : std::nullopt;
    if (mode && *mode == 0) return 2;
    if (mode && *mode == 2) return 5;
    return 3;
}

// Drawn without putting back, so eleven draws in a row from a full bag give two leaps, three
// kicks, one plain kick jump, three kick jumps that end in a leap, and two hop runs.
void Cherry::setActions() { actions = {0, 0, 1, 1, 1, 2, 3, 3, 3, 4, 4}; }

bool Cherry::objectCollide(double x, double y) {
    if (!game) return false;
    // Works on a copy that holds references, so the loop stays valid even if the game's entity
    // list changes during a test.
    std::vector<rt::Ref<Entity>> list(game->entities.begin(), game->entities.end());
    for (auto& e : list) {
        if (!e || e.get() == this || e->isRemoved() || dynamic_cast<objects::Fan*>(e.get())) continue;
        // The distance is measured from the boss and not from the tested point; it spares the
        // exact test for far entities.
        if (getDistTo(e.get()) > 5) continue;
        if (e->hit(nullptr, x, y)) return true;
    }
    return false;
}

// The two uses of "runner" differ in when the script goes on: "boss" keeps `k` until the life bar
// is full, while a chase calls it at once and runs on beside the script.
void Cherry::scriptSpecial(const rt::String& name, const rt::Value& arg, rt::Callback<void()> k) {
    if (name != rt::String("runner")) {
        Mob::scriptSpecial(name, arg, std::move(k));
        return;
    }
    if (arg.toString() == rt::String("boss")) {
        onStart = std::move(k);
        set_state(MobState::Start);
        return;
    }
    // Has to be stored before the state changes, because set_state calls chase(), which reads it.
    special = arg;
    set_state(MobState::Special);
    if (k) k();
}

MobState Cherry::set_state(MobState s) {
    // Death is final: late animation ends and script calls cannot bring the boss back to another
    // state.
    if (state == MobState::Dead && s != MobState::Dead) return state;
    switch (s) {
        case MobState::Start:
            state = s;
            entrance();
            return s;
        case MobState::Stand:
            state = s;
            if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x);
            play(rt::String("stand"));
            sleep = restSteps();
            return s;
        case MobState::Jump:
            // The state must be set before draw(): hopRun makes its first hop within this call,
            // and a hop returns at once unless the state is Jump.
            state = s;
            draw();
            return s;
        case MobState::Special:
            state = s;
            chase();
            return s;
        default: return Mob::set_state(s);
    }
}

// Start and Jump need nothing here, since their own polls and animation ends move them on.
void Cherry::updateState(double dt) {
    if (state == MobState::Stand) {
        if (sleep < 0) set_state(MobState::Jump);
    } else if (state == MobState::Special) {
        updateRun(dt);
    }
}

void Cherry::update(double dt) {
    // The base update may remove the boss, so this reference keeps the object alive for the checks
    // after it.
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved() || scriptLock) return;
    sleep -= dt;
    // Outside the chase the body hurts by touch; during it this contact test is skipped.
    if (state != MobState::Special) {
        heroCollide();
        return;
    }
    // Speed grows from the 0 set by chase(): after 60 steps it is 0.3 tiles a step.
    speed += 0.005 * dt;
    // The chase starts one tile past the edge, so the limit of two leaves room not to be removed
    // on the first step.
    if (sprite->x > viewRight() + 2) {
        remove();
        return;
    }
    obstacleJump();
}

// ---------------------------------------------------------------- entrance and the fight in a room

void Cherry::entrance() {
    life = 0;
    refill = 0;
    if (game && game->ui) game->ui->initBossLife(rt::Ref<Entity>(this));
    // The room's middle is taken from where the hero stands at this moment, 12.5 tiles to its
    // right, and stays fixed for the whole fight.
    if (Entity* h = heroEntity(*this)) roomPivotX = h->sprite->x + 12.5;
    play(rt::String("stand"));
    auto n = std::make_shared<int32_t>(0);
    Cherry* self = this;
    event->waitUntil([self, n](double dt) {
        if (self->state != MobState::Start) return true;
        // The life is read from the data row and filled by a hundredth a step. A row of 30 adds
        // 0.3 a step and ends when the whole part passes 30, at 31, after about 104 steps; it is
        // then set back to 30. A row of 0 ends on the first poll.
        int32_t full = cdb::member(self->data, "life").toInt();
        // Kept unrounded, so a small row life still fills in the end.
        self->refill += full * dt / 100;
        self->life = int32_t(self->refill);
        if (*n % 5 == 0) sfx(self, "sfxBank/bosslifeup.wav");
        ++*n;
        if (self->life > full || (full <= 0 && self->refill >= 0)) {
            self->life = full;
            self->set_state(MobState::Stand);
            // The callback is moved out and the field cleared before the call, so a continuation
            // that starts another entrance can store its own without it being wiped afterwards.
            auto k = std::move(self->onStart);
            self->onStart = nullptr;
            if (k) k();
            return true;
        }
        return false;
    });
}

void Cherry::draw() {
    if (actions.empty()) setActions();
    size_t i = size_t(rnd() * double(actions.size()));
    // Guards the index against a draw that rounds up to the size of the bag.
    if (i >= actions.size()) i = actions.size() - 1;
    int32_t a = actions[i];
    actions.erase(actions.begin() + std::ptrdiff_t(i));
    lastAction = a;
    switch (a) {
        case 0: leap(false); break;
        case 1: kick(); break;
        case 2: kickJump(false); break;
        case 3: kickJump(true); break;
        default: hopRun(); break;
    }
}

// A leap towards the room's middle; from a kick jump it starts at -0.5 whatever the distance.
void Cherry::leap(bool fromKick) {
    Cherry* self = this;
    facePivot();
    playOnce(*this, rt::String("jumpA"), once(1));
    double d = std::abs(sprite->x - roomPivotX);
    // Farther from the middle means a higher and so longer jump: 12 tiles away takes off at -0.7,
    // 8 at -0.6 and 3 at -0.5.
    double up = fromKick ? -0.5 : d > 11 ? -0.7 : d < 4 ? -0.5 : -0.6;
    struct Leap {
        bool started = false, falling = false;
    };
    auto l = std::make_shared<Leap>();
    event->waitUntil([self, l, up](double dt) {
        if (self->state != MobState::Jump) return true;
        auto& s = *self->sprite;
        if (!l->started) {
            // Take-off waits for the crouch to reach frame 1; until then the boss neither rises
            // nor moves.
            if (!cherry::reached(s, 1)) return false;
            l->started = true;
            self->zAcc = up;
        }
        // With the speed of 0.22 this is 0.33 tiles a step, applied until the landing.
        self->move(self->speed * self->facing() * 1.5 * dt, 0);
        if (!l->falling) {
            if (self->zAcc > 0.2) {
                l->falling = true;
                // Standing up hangs on the end of jumpB, so the next rest begins only when that
                // animation has played out.
                playOnce(*self, rt::String("jumpB"), once(1.5, [self] { self->set_state(MobState::Stand); }));
            }
            return false;
        }
        if (cherry::landed(*self)) {
            s.set_currentFrame(2);
            s.set_currentSpeed(1);
            return true;
        }
        // Holds the falling pose at frame 1. Left running, the animation could end in the air and
        // put the boss in Stand before it lands; the landing above releases it from frame 2.
        if (s.get_currentFrame() >= 1) s.set_currentSpeed(0);
        return false;
    });
}

void Cherry::kick() {
    Cherry* self = this;
    if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x), set_rotation(targetRotation);
    playOnce(*this, rt::String("kickJump"), once(1.3, [self] { self->set_state(MobState::Stand); }));
    // Empty until the kick reaches frame 3, so one bolt is created; later polls only enlarge it.
    auto bolt = std::make_shared<rt::Ref<Entity>>();
    auto v = std::make_shared<double>(1);
    event->waitUntil([self, bolt, v](double dt) {
        if (self->state != MobState::Jump) return true;
        if (!*bolt) {
            if (!cherry::reached(*self->sprite, 3)) return false;
            *bolt = rt::create<projectiles::CherryBolt>(self, 2, self->sprite->x,
                                                        self->sprite->y + 0.75 * self->collideBounds->yMin);
        }
        // A bolt that is gone needs no more growing. Otherwise the scale climbs by 0.05 a step
        // from 1 until it passes 1.7, in some fourteen steps.
        if ((*bolt)->isRemoved()) return true;
        (*bolt)->sprite->setScale(*v);
        *v += 0.05 * dt;
        return *v > 1.7;
    });
}

// Goes through crouch, rise, hang and fall. The first poll covers the crouch and the rise and ends
// at the top, where timers take over for the bolts and the fall.
void Cherry::kickJump(bool thenLeap) {
    Cherry* self = this;
    if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x), set_rotation(targetRotation);
    playOnce(*this, rt::String("standJumpA"), once(1));
    struct Jump {
        bool up = false, top = false, falling = false;
    };
    auto j = std::make_shared<Jump>();
    int32_t bolts = kickJumpBolts();
    event->waitUntil([self, j, bolts, thenLeap](double) {
        if (self->state != MobState::Jump) return true;
        auto& s = *self->sprite;
        if (!j->up) {
            if (!cherry::reached(s, 1)) return false;
            j->up = true;
            self->zAcc = -0.6;
            return false;
        }
        // zAcc is negative while rising, so this waits for gravity to bring it past 0.
        if (self->zAcc <= 0) return false;
        // The top of the jump: it hangs there and kicks its bolts.
        self->hasGravity = false;
        playOnce(*self, rt::String("kickJump"), once(1.3));
        // Bolts leave 0.05 seconds apart: two go at 0.05 and 0.1, and five fill the whole hang,
        // the last one due at 0.25 together with the end of the hang.
        for (int32_t i = 0; i < bolts; i++)
            self->event->wait(0.05 * (i + 1), [self] {
                if (self->state != MobState::Jump) return;
                rt::create<projectiles::CherryBolt>(self, 1, self->sprite->x,
                                                    self->sprite->y + 0.75 * self->collideBounds->yMin);
            });
        self->event->wait(0.25, [self, thenLeap] {
            if (self->state != MobState::Jump) return;
            self->hasGravity = true;
            if (thenLeap) {
                // The leap starts in mid-air: the fall begins from rest, and leap() gives its own
                // push of -0.5 once jumpA reaches frame 1.
                self->zAcc = 0;
                self->leap(true);
                return;
            }
            self->event->waitUntil([self](double) {
                if (self->state != MobState::Jump) return true;
                auto& s = *self->sprite;
                if (cherry::landed(*self)) {
                    s.set_currentFrame(2);
                    s.set_currentSpeed(1);
                    return true;
                }
                // The name test starts the falling animation once; without it each poll would
                // restart it and its end would not come.
                if (self->zAcc > 0.2 && s.get_currentAnim() != rt::String("standJumpB"))
                    playOnce(*self, rt::String("standJumpB"), once(1.5, [self] { self->set_state(MobState::Stand); }));
                if (s.get_currentFrame() >= 1) s.set_currentSpeed(0);
                return false;
            });
        });
        return true;
    });
}

void Cherry::hopRun() {
    Cherry* self = this;
    facePivot();
    double d = std::abs(sprite->x - roomPivotX);
    // The distance changes only the pace: 1.25 times the speed of 0.22 is 0.275 tiles a step.
    double c = d > 11 ? 1.3 : d < 4 ? 1.2 : 1.25;
    auto count = std::make_shared<int32_t>(0);
    // The function object must not hold itself strongly, or the cycle would keep it alive for
    // good; it has a weak pointer, and the animation callbacks carry the strong one.
    auto hop = std::make_shared<std::function<void()>>();
    // The animations' ends hold the next hop; the hop itself only looks it up.
    std::weak_ptr<std::function<void()>> weak = hop;
    *hop = [self, count, weak] {
        if (self->state != MobState::Jump) return;
        // Calls with a count of 0, 1 and 2 each play a hop. The fourth sees 3, goes to Stand and
        // leaves the count at 4, which also stops the mover's poll.
        if ((*count)++ == 3) {
            self->set_state(MobState::Stand);
            return;
        }
        auto next = weak.lock();
        playOnce(*self, rt::String("jumpA"), once(3, [self, next] {
            playOnce(*self, rt::String("jumpB"), once(3, [next] {
                if (next && *next) (*next)();
            }));
        }));
    };
    (*hop)();
    // Freezes the first hop for a quarter of a second as a wind-up; the sideways movement starts
    // together with the animation.
    sprite->set_currentSpeed(0);
    event->wait(0.25, [self, c, count] {
        if (self->state != MobState::Jump) return;
        self->sprite->set_currentSpeed(3);
        self->event->waitUntil([self, c, count](double dt) {
            if (self->state != MobState::Jump || *count > 3) return true;
            self->move(c * self->speed * self->facing() * dt, 0);
            return false;
        });
    });
}

// ---------------------------------------------------------------- the chase

void Cherry::chase() {
    auto& s = *sprite;
    s.set_x(viewRight() + 1);
    s.set_y(0);
    auto& b = *collideBounds;
    int32_t limit = game && game->level ? game->level->height + 1 : 0;
    // Looks down from the level's top, a tile at a time, for ground or an object under either side
    // of the box. The limit ends the search over a bottomless column.
    for (int32_t i = 0; i <= limit; i++) {
        if (solid(*this, s.x, s.y)) break;
        if (objectCollide(s.x + b.xMin, s.y) || objectCollide(s.x + b.xMax, s.y)) break;
        s.set_y(s.y + 1);
    }
    speed = 0;
    jumping = false;
    // Each chase takes a new number. If a second one starts within 0.6 seconds, the first one's
    // pending slash and turn see another number and do nothing.
    int32_t run = ++chaseRun;
    rt::String a = special.toString();
    Cherry* self = this;
    auto face = [self](double r) {
        self->targetRotation = r;
        self->set_rotation(r);
    };
    if (a == rt::String("attack")) {
        playOnce(*this, rt::String("runAttack"), once(1, [self] { self->play(rt::String("run")); }));
        // Turns left towards the view for the slash at 0.2 seconds and right again at 0.6; the run
        // itself goes on rightwards, as updateRun ignores the facing.
        face(M_PI);
        event->wait(0.2, [self, run] {
            if (self->chasing(run)) self->slash();
        });
        event->wait(0.6, [self, face, run] {
            if (self->chasing(run)) face(0);
        });
    } else if (a == rt::String("longAttack")) {
        longAttack(run);
    } else if (a == rt::String("run")) {
        Sprite::PlayOptions o;
        o.speed = 2.5;
        play(rt::String("run"), o);
        face(0);
    }
}

void Cherry::slash() {
    double y = sprite->y + 0.5 * collideBounds->yMin;
    rt::create<ent::fx::SwordRunner>(this, sprite->x, y);
    rt::create<projectiles::CherryBolt>(this, std::nullopt, sprite->x, y);
    auto mode = game && game->state ? game->state->gameMode : std::nullopt;
    // Mode 0 gets the single bolt. Other modes add two, at 0.12 and 0.24 seconds, each from where
    // the boss is by then.
    if (mode && *mode == 0) return;
    Cherry* self = this;
    for (double t : {0.12, 0.24})
        event->wait(t, [self] {
            if (self->state != MobState::Special) return;
            rt::create<projectiles::CherryBolt>(self, std::nullopt, self->sprite->x,
                                                self->sprite->y + 0.5 * self->collideBounds->yMin);
        });
}

void Cherry::longAttack(int32_t run) {
    struct Rep {
        double t = 0;
        int32_t m = 0;
    };
    auto r = std::make_shared<Rep>();
    Cherry* self = this;
    event->waitUntil([self, r, run](double dt) {
        // Ends once ten slashes have begun or the hero is dead. The poll stops right after the
        // tenth starts, which also ends the hold at the view's edge, so the boss then outruns the
        // view.
        if (!self->chasing(run) || r->m > 9 || heroDead(*self)) return true;
        if (r->t <= 0) {
            playOnce(*self, rt::String("runAttack"), once(1, [self] { self->play(rt::String("run")); }));
            self->targetRotation = M_PI;
            self->set_rotation(M_PI);
            self->event->wait(0.2, [self, run] {
                if (self->chasing(run)) self->slash();
            });
            r->m++;
            r->t = 90;
        }
        r->t -= dt;
        double edge = self->viewRight() - 1;
        // For the first 20 steps it may stay beyond the edge; after that it is held one tile
        // inside. Taking 0.005 * dt off cancels the growth made in update(), so no speed builds up
        // while it is held.
        if ((r->m > 1 || r->t < 70) && self->sprite->x > edge) {
            self->sprite->set_x(edge);
            self->speed -= 0.005 * dt;
        }
        return false;
    });
}

void Cherry::updateRun(double dt) {
    if (dt <= 0) return;
    bool attack = sprite->get_currentAnim() == rt::String("runAttack");
    // The legs keep up with the ground: at a speed of 0.3 the run plays at 2.3 and the attack at
    // 1.8.
    sprite->set_currentSpeed(speed + (attack ? 1.5 : 2));
    move(speed * dt, 0);
}

void Cherry::obstacleJump() {
    if (jumping) return;
    auto& s = *sprite;
    // On the ground, looks four tiles ahead for a wall at foot level or for missing floor half a
    // tile below it. Objects are tested separately, at four and two tiles.
    bool jump = zAcc >= 0 && onGround() && (solid(*this, s.x + 4, s.y) || !solid(*this, s.x + 4, s.y + 0.5));
    if (!jump) jump = objectCollide(s.x + 4, s.y - 0.5) || objectCollide(s.x + 2, s.y - 0.5);
    if (!jump) return;
    jumping = true;
    zAcc = -0.6;
    playOnce(*this, rt::String("jumpA"), once(1));
    Cherry* self = this;
    // `jumping` blocks a second take-off until this poll clears it, which it does on landing and
    // also when the chase is left in mid-air.
    event->waitUntil([self](double) {
        if (self->state != MobState::Special) {
            self->jumping = false;
            return true;
        }
        if (cherry::landed(*self)) {
            self->play(rt::String("run"));
            self->jumping = false;
            return true;
        }
        if (self->zAcc > 0.2 && self->sprite->get_currentAnim() != rt::String("jumpB"))
            playOnce(*self, rt::String("jumpB"), once(1));
        return false;
    });
}

// ---------------------------------------------------------------- hits and death

void Cherry::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    if (state == MobState::Special) {
        // Every hit of the chase counts one point.
        auto one = rt::create<Damage>(0, sprite->x, sprite->y);
        Mob::hurt(one.get(), weapon, extra);
        return;
    }
    Mob::hurt(attacker, weapon, extra);
}

void Cherry::die() {
    // Pending polls and timers go first, so no action carries on after death; then scriptLock
    // stops update() before its own movement. The boss is not removed here, and onDieEvent
    // receives an empty continuation.
    event->clear(false);
    sprite->set_colorAdd(nullptr);
    scriptLock = true;
    if (game && game->ui) game->ui->removeBossBar();
    if (onDieEvent) onDieEvent([] {});
}

}  // namespace ent::p::monsters
