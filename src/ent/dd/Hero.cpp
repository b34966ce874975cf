/*
 * Runs the brawler's hero as a state machine: `set_state` does the entry work of a state (boxes,
 * sound, animation, timers) and `update` then calls that state's step. For a blow, the attack box
 * is opened, `checkAttack` tests it against the game's fighters on each update, and `hitMobs`
 * limits a target to one hit per blow. Damage comes in through `ddHurt`, which picks death, a fall
 * or a short stagger. Timers and animation ends lead back to Stand, and many first check that the
 * state is still theirs. A lock stops the steps and puts a living hero back to Stand.
 */
#include "ent/dd/Hero.h"

#include <algorithm>
#include <cmath>

#include "ent/Actionable.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "map/Trigger.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(ent::dd::State, "ent.dd.State", Stand, Dead, Fall, Attack, Jump, ComboJump, Hurt, Land, ComboPunch);

namespace ent::dd {

QV_REFLECT(ent::dd::Hero, "ent.dd.Hero") {
    b.field("lock", &Hero::lock);
    b.field("zAcc", &Hero::zAcc);
    b.field("canCombo", &Hero::canCombo);
    b.field("invincible", &Hero::invincible);
    b.field("jumpDir", &Hero::jumpDir);
    b.field("canAttack", &Hero::canAttack);
    b.field("attackCount", &Hero::attackCount);
    b.field("hasVadid", &Hero::hasVadid);
    b.field("summunVadid", &Hero::summunVadid);
}

namespace dd_hero {
namespace {

// `absent` answers both for missing properties and for an unset one, so a stored false stays
// distinct from no entry.
bool prop(const char* name, bool absent) {
    if (!Game::Props) return absent;
    rt::Value v = Game::Props->get(rt::String(name));
    return v.isNull() ? absent : v.isTrue();
}

Sprite::PlayOptions once(double speed = 1, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = speed;
    o.onEnd = std::move(onEnd);
    return o;
}

}  // namespace
}  // namespace dd_hero

void Hero::construct(double x, double y) {
    lock = false;
    canAttack = true;
    doCollide = true;
    Fighter::construct(EntityKind::hero(), x, y);
    face(6);
    sprite->set_shadowY(-2);
    set_state(State::Stand);
}

// Locking breaks off a jump or blow and puts the hero on the floor, since Stand sets the height to
// 0. A dead hero stays dead, and unlocking leaves the state as it is.
void Hero::setLock(bool b) {
    lock = b;
    if (b && state != State::Dead) set_state(State::Stand);
}

bool Hero::keysJump() const { return game && game->keys && game->keys->pressed.confirm; }

// Without collision the hero moves freely. No movement still returns false, which `knockBack`
// reads as its end.
bool Hero::move(double dx, double dy) {
    if (doCollide && dd_hero::prop("collide", true)) return Entity::move(dx, dy);
    if (dx == 0 && dy == 0) return false;
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    return true;
}

// Combos, falls and staggers can't be interrupted by a hit; a plain jump can.
bool Hero::canBeHit() {
    if (summunVadid) return false;
    bool st = state == State::Stand || state == State::Attack || state == State::Land || state == State::Jump;
    return FighterBase::canBeHit() && st && invincible <= 0 && dd_hero::prop("collide", true) &&
           !dd_hero::prop("godMode", false);
}

void Hero::die() { set_state(State::Dead); }

void Hero::resetBounds(State s) {
    if (s == State::Jump) {
        initBounds(0.6, 0.6, 0.5, 1.0);
        // The hit box of a jump is shifted a quarter tile forward and half a tile up, to follow
        // the body in the air.
        hitBounds->set(hitBounds->xMin + 0.25 * facing(), hitBounds->yMin - 0.5, hitBounds->xMax + 0.25 * facing(),
                       hitBounds->yMax - 0.5);
    } else {
        initBounds(0.6, 0.6, 0.5, 1.6);
    }
}

// `state` is stored at the very end, so code called from the switch still sees the old state. The
// bounds are reset on each call, even when the state stays the same.
void Hero::set_state(State s) {
    resetBounds(s);
    if (auto* b = dynamic_cast<h2d::Sprite*>(debugAttack.get())) b->remove();
    debugAttack = nullptr;
    State prev = state;
    rt::Ref<Hero> self(this);
    switch (s) {
        case State::Stand:
            play(rt::String(hasVadid ? "vadidPowerStand" : "stand"));
            sprite->set_z(0);
            break;
        case State::Dead:
            sound("sfxBank/fight/dd_fall.ogg");
            sprite->removeShadow();
            // The game's death handling waits for the animation. The die event gets an empty
            // callback, so the handling follows it without waiting for the event's own end.
            play(rt::String("die"), dd_hero::once(1, [self] {
                     if (self->onDieEvent) self->onDieEvent([] {});
                     if (self->game && self->game->logic) self->game->logic->die();
                 }));
            break;
        case State::Fall:
            sound("sfxBank/fight/dd_fall.ogg");
            if (sprite->shadow) sprite->shadow->set_visible(false);
            // The fall runs in a chain: the animation, 0.3 × Q seconds on the ground (0.24 at Q
            // 0.8), standing up, then one second of protection before Stand makes the hero
            // vulnerable again.
            play(rt::String("fall"), dd_hero::once(1 / Q, [self] {
                     self->event->wait(0.3 * self->Q, [self] {
                         if (self->sprite->shadow) self->sprite->shadow->set_visible(true);
                         self->play(rt::String("standup"), dd_hero::once(1, [self] {
                                        self->invincible = 1.0;
                                        self->set_state(State::Stand);
                                    }));
                     });
                 }));
            break;
        case State::Attack:
            if (hasVadid) {
                vadidThrow();
                break;
            }
            attTime = 0;
            hitMobs.clear();
            // The box arrives laid out for facing right and is mirrored here, 0.2 to 0.8 becoming
            // -0.8 to -0.2. It must therefore be filled before this state is set, and not through
            // `setAttack`, which mirrors too.
            if (facing() < 0) attackBounds->set(-attackBounds->xMax, attackBounds->yMin, -attackBounds->xMin, attackBounds->yMax);
            break;
        case State::Jump:
            jumpDir = 0;
            invincible = 0;
            jumpAttack = false;
            // Clears what a punch left behind; it would otherwise count as an open blow and keep
            // `stepJump` from starting the jump kick.
            empty(*attackBounds);
            if (prev != State::ComboJump) sound("sfxBank/fight/dd_jump.ogg");
            canCombo = false;
            play(rt::String("jump"), dd_hero::once());
            // Negative values rise, because `stepJump` turns the sign round when it adds them to
            // the height.
            zAcc = -0.2;
            break;
        case State::ComboJump: enterComboJump(); break;
        case State::Hurt:
            if (hasVadid) {
                // Leaves before the state is stored, so the hero keeps the old one.
                if (lock) return;
                vadidRoll();
            }
            // The protection outlasts the 0.3 s stagger by 0.2 s, which covers the first moment
            // back in Stand.
            invincible = 0.5;
            sound("sfxBank/fight/hero_hurt.wav");
            play(rt::String("hurt"), dd_hero::once());
            event->wait(0.3, [self] {
                self->sprite->set_z(0);
                // Another state may have begun during the wait, and this timer must not cut it
                // short.
                if (self->state == State::Hurt) self->set_state(State::Stand);
            });
            break;
        case State::Land:
            play(rt::String("land"), dd_hero::once());
            event->wait(0.2 * Q, [self] {
                if (self->state == State::Land) self->set_state(State::Stand);
            });
            canCombo = false;
            allowCombo = prev != State::ComboPunch;
            break;
        case State::ComboPunch: enterComboPunch(); break;
    }
    state = s;
}

// The base update and the time since the last blow go on during a lock, while the protection time
// stands still.
void Hero::update(double dt) {
    if (summunVadid) return;
    rt::Ref<Hero> self(this);
    FighterBase::update(dt);
    lastAttack += dt / 60;
    if (lock || scriptLock || !game || !game->keys) return;
    if (invincible > 0) invincible -= dt / 60;
    auto& down = game->keys->down;
    switch (state) {
        case State::Stand: stepStand(dt); break;
        case State::Attack:
            if (hasVadid) {
                vadidThrow();
                break;
            }
            attTime += dt / 60;
            // A jump pressed within 0.1 s of the blow replaces it, so two buttons pressed nearly
            // together lead to a jump.
            if (attTime < 0.1 && keysJump())
                set_state(State::Jump);
            else
                checkAttack();
            break;
        case State::Jump: stepJump(dt); break;
        case State::ComboJump: checkAttack(); break;
        case State::Land:
            // Both buttons must have been let go once; holding one down from the jump doesn't
            // count as a combo.
            if (!down.attack && !down.confirm) canCombo = true;
            tryComboPunch();
            break;
        case State::ComboPunch: stepComboPunch(dt); break;
        case State::Dead:
        case State::Fall:
        case State::Hurt:
            if (hasVadid) {
                if (lock) break;
                vadidRoll();
            }
            // A hero hit in the air sinks to the floor by 0.1 tile per unit of dt and stops at 0.
            if (sprite->get_z() > 0) sprite->set_z(std::max(0.0, sprite->get_z() - 0.1 * dt));
            break;
    }
}

void Hero::stepStand(double dt) {
    auto& k = *game->keys;
    double x = sprite->x, y = sprite->y;
    // The tile is read 0.2 above the hero's position. On a ladder the step ends early, so there is
    // no walking, jumping or striking.
    if (game->level && game->level->getCollide(rt::clampToInt(std::trunc(x)), rt::clampToInt(std::trunc(y - 0.2)), true) ==
                           rt::String("Ladder")) {
        play(rt::String("climb"));
        // Halves the distance to the middle of the tile on each update: 3.9 goes to 3.7, then 3.6,
        // towards 3.5.
        sprite->set_x(x / 2 + (std::trunc(x) + 0.5) / 2);
        sprite->set_currentSpeed(k.down.yAxis != 0 ? 1 : 0);
        move(0, 0.025 * dt * k.down.yAxis);
        return;
    }
    rt::String anim;
    if (k.down.xAxis == 0 && k.down.yAxis == 0) {
        anim = rt::String(hasVadid ? "vadidPowerStand" : "stand");
    } else {
        if (k.down.xAxis != 0) face(k.down.xAxis < 0 ? 4 : 6);
        move(k.down.xAxis * 0.06 * dt, k.down.yAxis * 0.055 * dt);
        anim = rt::String(hasVadid ? "vadidPowerMove" : "move");
    }
    play(anim);
    if (keysJump() && !hasVadid) {
        // One button serves both uses: an action in reach wins, and the jump comes when there is
        // none. `canAttack` holds back jumps as well as blows.
        if (auto a = getAction(); a && a->action) {
            rt::Ref<Hero> self(this);
            a->action([self] { self->setLock(true); }, [self] { self->setLock(false); });
        } else if (canAttack) {
            // A jump breaks the series, so the next blow is a punch again.
            attackCount = 0;
            set_state(State::Jump);
        }
        return;
    }
    if (k.pressed.attack) {
        if (hasVadid)
            vadidThrow();
        else if (canAttack)
            nextAttack();
    }
}

// Two punches, then a kick: counts 1 and 2 punch, 3 kicks, 4 punches again. A pause of more than a
// second starts the series over.
void Hero::nextAttack() {
    if (lastAttack > 1.0) attackCount = 0;
    attackCount++;
    lastAttack = 0;
    rt::Ref<Hero> self(this);
    if (attackCount % 3 != 0) {
        sound("sfxBank/fight/dd_punch.wav");
        play(rt::String("punch"), dd_hero::once(2));
        attackBounds->set(0.2, -1.0, 0.8, -0.7);
        set_state(State::Attack);
        event->wait(0.25 * Q, [self] {
            if (self->state == State::Attack) self->set_state(State::Stand);
        });
    } else {
        sound("sfxBank/fight/dd_kick.wav");
        play(rt::String("kick"), dd_hero::once(3 / Q));
        attackBounds->set(0.4, -0.8, 1.1, -0.5);
        set_state(State::Attack);
        event->wait(0.25 * Q, [self] {
            if (self->state != State::Attack) return;
            // The leg's way back must not strike, so the box closes before the return animation,
            // which then ends the state.
            empty(*self->attackBounds);
            self->play(rt::String("kick_rev"), dd_hero::once(2.5 / self->Q, [self] {
                           if (self->state == State::Attack) self->set_state(State::Stand);
                       }));
        });
    }
}

void Hero::stepJump(double dt) {
    auto& k = *game->keys;
    if (!k.down.attack && !k.down.confirm) canCombo = true;
    // The jump takes its direction during the early rise, while `zAcc` is below -0.1, and just
    // towards the side faced. Otherwise it goes straight up.
    if (jumpDir == 0 && zAcc < -0.1 && k.down.xAxis != 0 && (k.down.xAxis < 0 ? -1 : 1) == facing()) jumpDir = facing();
    // The combo has already changed the state, so the rest of the jump's step must not run.
    if (tryComboJump()) return;
    // The kick opens near the top or on the way down, after the buttons were released once. The
    // first hit ends it, yet the box keeps its width, and that prevents a second kick in the same
    // jump.
    if (canCombo && zAcc > -0.03 && (k.down.attack || k.down.confirm) && !jumpAttack && isEmpty(*attackBounds)) {
        checkCombo(rt::String("jump"));
        jumpAttack = true;
        hitMobs.clear();
        setAttack(0.7, 1.1, -1.0, -0.7);
        play(rt::String("jump2"));
    }
    if (jumpAttack) {
        checkAttack();
        if (!hitMobs.empty()) jumpAttack = false;
    }
    // At Q 0.8 and dt 1, s is 0.9. The first step then lifts the hero by 0.9 × 0.2 × 0.9 = 0.162
    // tiles, and `zAcc` goes from -0.2 to -0.182.
    double s = dt * 0.6 * 1.2 / Q;
    // The sideways speed starts at 0.02 and grows with `zAcc`, reaching 0.1 at the top where
    // `zAcc` is 0, each times s.
    move(s * (std::abs(zAcc + 0.2) * 0.4 + 0.02) * jumpDir, 0);
    sprite->set_z(sprite->get_z() + s * zAcc * -0.9);
    zAcc += s * 0.02;
    if (sprite->get_z() < 0) {
        sprite->set_z(0);
        set_state(State::Land);
    }
}

Hero::Blow Hero::blowOf(State s) {
    switch (s) {
        case State::Jump: return {2, 0.2, true};
        case State::ComboJump:
        case State::ComboPunch: return {3, 0.5, true};
        default: return {1, 0, false};
    }
}

void Hero::checkAttack() {
    if (isEmpty(*attackBounds) || !game) return;
    Blow b = blowOf(state);
    rt::Ref<Hero> self(this);
    auto fighters = game->fighters;  // a struck fighter may leave the list
    for (auto& f : fighters) {
        auto* t = rt::classCast<Fighter>(f.get());
        if (!t || t == this || t->isRemoved()) continue;
        if (!inHitZone(t) || !t->hitWith(*attackBounds, sprite->x, sprite->y, sprite->get_z())) continue;
        // Tested before the target is noted in `hitMobs`: one that is protected now can still be
        // struck later in the same blow.
        if (!t->canBeHit()) continue;
        if (std::find(hitMobs.begin(), hitMobs.end(), f) != hitMobs.end()) continue;
        hitMobs.push_back(f);
        t->ddHurt(this, b.hits, b.push, b.fall);
    }
}

// Turning to the attacker comes first because `knockBack` pushes away from the side faced. A
// deadly hit returns before any push.
void Hero::ddHurt(Entity* attacker, int32_t hits, double push, bool fall) {
    hitCount += hits;
    faceTo(attacker);
    double factor = game && game->logic ? game->logic->getDamages() : 1.0;
    // Rounds up, so a hit of 1 at factor 0.5 still costs 1 life, and at 1.5 it costs 2. `hitCount`
    // adds the unscaled hits.
    int32_t taken = rt::clampToInt(std::ceil(factor * hits));
    life = taken >= life ? 0 : life - taken;
    if (life <= 0) {
        life = 0;
        set_state(State::Dead);
        return;
    }
    if (hitCount > 74 || fall || state == State::Jump) {
        // Crossing 74 forces a fall and carries the rest over: 76 leaves 1. A fall for another
        // reason clears the count.
        hitCount = hitCount > 74 ? hitCount - 75 : 0;
        set_state(State::Fall);
    } else {
        set_state(State::Hurt);
    }
    if (push > 0) knockBack(push);
}

std::optional<HeroAction> Hero::getAction() {
    if (lock || state != State::Stand || !game) return std::nullopt;
    auto& b = *collideBounds;
    // The probe lies a quarter tile beyond the front edge: a box 0.6 wide gives 0.3 + 0.25 = 0.55
    // ahead of its middle.
    double w = (b.xMax - b.xMin) / 2, fx = (w + 0.25) * facing();
    double px = sprite->x + (b.xMin + b.xMax) / 2 + fx, py = sprite->y + (b.yMin + b.yMax) / 2;
    double z = sprite->get_z();
    for (auto& e : game->entities) {
        Entity* t = e.get();
        if (t == this || !t->collideBounds) continue;
        if (getDistTo(t) > (t->collideBounds->xMax - t->collideBounds->xMin) + 3) continue;
        // Two points, a little above and below the probe, make the reach in depth more forgiving.
        // Solid objects also count when they touch the hero.
        bool touched = t->hit(nullptr, px, py - 0.25 * fx, z) || t->hit(nullptr, px, py + 0.25 * fx, z) ||
                       (t->isCollide && t->collide(this));
        if (!touched) continue;
        auto* a = rt::classCast<Actionable>(t);
        // Something touched that offers no action doesn't end the search. The first match in the
        // list wins, not the nearest.
        if (!a) continue;
        rt::Ref<Actionable> keep(a);
        return HeroAction{a->getActionTip(), [keep](rt::Callback<void()> s, rt::Callback<void()> e) {
                              keep->heroAction(s, e);
                          }};
    }
    if (!game->level) return std::nullopt;
    // Triggers answer once no other fighter is left; boxes don't count as opponents.
    int pirates = 0;
    for (auto& f : game->fighters)
        if (f.get() != this && !isMobKind(f.get(), "BBox")) pirates++;
    Game* g = game;
    for (auto& tr : game->level->triggers) {
        if (!tr->is(Action::Action_) || !tr->hit(px, py) || pirates != 0) continue;
        rt::Ref<map::Trigger> t = tr;
        // `onEnd` must run even without a script, since `stepStand` releases the hero's lock
        // through it.
        return HeroAction{rt::String(), [g, t](rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
                              if (onStart) onStart();
                              if (g->script)
                                  g->script->call(rt::String("act_") + t->param(0).asString(), {}, onEnd, rt::Value(t));
                              else if (onEnd)
                                  onEnd();
                          }};
    }
    return std::nullopt;
}

void Hero::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("canAttack")) {
        canAttack = args.isTrue();
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("waitCombo")) {
        waitCombo = args.isNull() ? rt::String() : args.toString();
        // The callback is kept instead of called, so the script goes on waiting; "canAttack" above
        // answers at once.
        onCombo = onEnd;
        return;
    }
    Fighter::scriptSpecial(name, args, onEnd);
}

// Drops the waiting script callback and the references to struck fighters, so the hero doesn't
// keep them alive.
void Hero::releaseCallbacks() {
    onCombo = nullptr;
    hitMobs.clear();
    Fighter::releaseCallbacks();
}

}  // namespace ent::dd
