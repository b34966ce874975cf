/*
 * Three monsters run here as state machines: `set_state` enters a state, `updateState` polls the
 * hero's distance to leave it, and delayed steps (strikes, wounds, hops) run as callbacks on the
 * entity's `event` queue. Those callbacks hold a reference to the monster and test its state again
 * when they fire, so a change of state is what cancels them. A bear's weapon record comes from its
 * kind and the era, and `attack` captures it for the whole strike. `BearCol` adds fleeing on top
 * of the bear's states and falls back to `Bear` for the others. The totem shares none of the
 * bear's code.
 */
#include "ent/z/monsters/Bear.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Game.h"
#include "h2d/Bitmap.h"
#include "h2d/Sprite.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Bear, "ent.z.monsters.Bear") {
    b.field("staminaRef", &Bear::staminaRef);
    b.field("stamina", &Bear::stamina);
    b.field("sleep", &Bear::sleep);
}
QV_REFLECT(ent::z::monsters::BearCol, "ent.z.monsters.BearCol") { b.field("cpt", &BearCol::cpt); }
QV_REFLECT(ent::z::monsters::TotemWood, "ent.z.monsters.TotemWood") {}

namespace bear_impl {
namespace {

// Reads a number from a weapon record; a null record gives 0, so a missing weapon means no delay
// and no range.
double wnum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

// The game's time step, or 1 without a game or with a step of zero, which keeps the division by it
// valid.
double gameDt(Mob* m) { return m->game && m->game->dt > 0 ? m->game->dt : 1.0; }

}  // namespace
}  // namespace bear_impl

using namespace bear_impl;

// ---- the bear

rt::Ref<rt::Anon> Bear::weaponOf(WeaponKind k, RestrictTime e) {
    // Column of the tables below: past 0, present 1, any other era 2. A claw in the present thus
    // has range 1.3 and push 0.2.
    int i = e == RestrictTime::Past ? 0 : e == RestrictTime::Present ? 1 : 2;
    if (k == WeaponKind::WWeapon1) {
        static const double range[] = {1.1, 1.3, 1.8}, push[] = {0.16, 0.2, 0.25};
        return weapon(range[i], 0.3 * M_PI, 100, push[i], 0, 0.1);
    }
    if (k == WeaponKind::WWeapon2) {
        static const double range[] = {1.3, 1.7, 2.0}, push[] = {0.25, 0.3, 0.35};
        return weapon(range[i], 0.3 * M_PI, 100, push[i], 0.2, 0.1);
    }
    // Must not return, since no value follows it.
    unsupportedWeapon(k);
}

void Bear::construct(const rt::String& k, double x, double y) {
    staminaRef = stamina = sleep = 0;
    Mob::construct(k, x, y);
    setBoxes(-0.3, -0.5, 0.3, 0, -0.3, -0.7, 0.3, 0);
    set_wkind(WeaponKind::WWeapon1);
}

// The record is looked up before anything is assigned, so a kind that fails leaves both `W` and
// `wkind` as they were.
void Bear::set_wkind(WeaponKind k) {
    W = weaponOf(k, era());
    wkind = k;
}

// Past and present bears are slower than the default case; the past one also gets its own notice
// distance, while the others keep the base value. `C.aggroSpeed` starts equal to the walking speed
// and is then rewritten by `update` from the stamina.
void Bear::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past:
            C.speed = 0.025;
            C.aggroDist = 3;
            break;
        case RestrictTime::Present: C.speed = 0.03; break;
        default: C.speed = 0.05; break;
    }
    stamina = 1;
    C.aggroSpeed = speed = C.speed;
}

void Bear::afterHurt() { set_state(MobState::Aggro); }

// The wound's end goes through the virtual `afterHurt`, which is how `BearCol` can flee instead of
// attacking. The reference keeps the bear alive until then.
void Bear::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    rt::Ref<Bear> self(this);
    hurtThen(attacker, w, [self] { self->afterHurt(); });
}

void Bear::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Patrol:
            staminaRef = 1;
            return Mob::set_state(s);
        // Restarts the chase at normal pace with a target of 2, so the bear speeds up towards
        // twice `C.speed`. There is no test for the same state: entering Aggro again, as after
        // each strike, resets the stamina.
        case MobState::Aggro:
            staminaRef = 2;
            stamina = 1;
            break;
        case MobState::Attack:
            // Set before `attack`, whose strike callback gives up as soon as the state is no
            // longer Attack.
            state = s;
            // At a time step of 1, four strikes in five are bites.
            attack(rt::String(hxd::Math::random() / gameDt(this) < 0.8 ? "bite" : "claw"));
            return;
        default: return Mob::set_state(s);
    }
    state = s;
}

// Chooses the next state from the hero's distance. Attack and the other states not listed have no
// exit here: a strike, for instance, ends through its own callbacks.
void Bear::updateState(double dt) {
    if (scriptLock) return;
    double A = C.aggroDist;
    switch (state.kind) {
        case MobState::Stand:
            if (canAggro(A))
                set_state(MobState::Aggro);
            else if (chance(0.1))
                set_state(MobState::Patrol);
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (canAggro(A))
                set_state(MobState::Aggro);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            break;
        case MobState::Aggro:
            if (canAttack())
                set_state(MobState::Attack);
            else if (canAggro(1.5 * A))
                updateAggro(dt);
            else {
                // Turns to the hero a last time before giving up. The chase holds out to 1.5 times
                // the notice distance, so a past bear that notices at 3 loses interest beyond 4.5
                // and does not flicker between the two states at the edge.
                if (game && game->hero) orientTo(game->hero.get());
                set_state(MobState::Stand);
            }
            break;
        default: break;
    }
}

void Bear::update(double dt) {
    Mob::update(dt);
    // The base update may have removed the bear, and then no new wait may be queued.
    if (isRemoved()) return;
    sleep -= dt;
    // Closes a tenth of the gap: from 1 towards 2 the values run 1.1, 1.19, 1.271, and the gap
    // falls below 0.01 after 44 updates.
    stamina += (staminaRef - stamina) * 0.1;  // per update, whatever dt
    // Once `sleep` has run out and the target is reached, the stamina snaps to it and the next
    // swing is prepared. On the way down the difference is negative, so the second test passes at
    // once and the pause alone decides.
    if (sleep < 0 && staminaRef - stamina < 0.01) {
        stamina = staminaRef;
        sleep = 120;
        rt::Ref<Bear> self(this);
        // Swaps the targets 1 and 2. `sleep` was set to 120 just before, which keeps this from
        // being queued again on the next update.
        event->wait(2, [self] { self->staminaRef = 3 - self->staminaRef; });
    }
    // Derived afresh from `C.speed` on each update, so the factor does not build up.
    C.aggroSpeed = C.speed * stamina;
}

// The seven rays lie π/16 apart, from -3π/16 to +3π/16 around the facing, and start 0.3 above the
// feet. The five points of a ray go from its origin to the full range: with range 2 they lie at 0,
// 0.5, 1, 1.5 and 2.
void Bear::fanPoint(double x, double y, double rot, double range, int v, int i, double& px, double& py) {
    double a = (v - 3) * M_PI / 16 + rot;
    px = x + range * std::cos(a) * i * 0.25;
    py = y - 0.3 + range * std::sin(a) * i * 0.25;
}

void Bear::clearMarkers() {
    if (markers) markers->remove();
    markers = nullptr;
}

// A strike has three phases: the first frame held for the weapon's `lateness`, the animation with
// its hit test, then `rootTime` standing still before the chase resumes. The weapon must be set
// first, because `W` supplies the reload and is captured for the later phases.
void Bear::attack(const rt::String& name) {
    bool claw = name == rt::String("claw");
    set_wkind(claw ? WeaponKind::WWeapon1 : WeaponKind::WWeapon2);
    sound(this, claw ? "sfxBank/mobs/bearClaw.ogg" : "sfxBank/mobs/bearBite.ogg");
    attackDelay = wnum(W, "reload");
    if (game && game->hero) orientTo(game->hero.get());
    rt::Ref<Bear> self(this);
    auto w = W;
    double rootTime = wnum(w, "rootTime");
    Sprite::PlayOptions o;
    // Speed 0 freezes the animation as the wind-up; the callback after `lateness` sets it running.
    o.speed = 0;
    o.loop = false;
    o.onEnd = [self, rootTime] {
        self->play(rt::String("stand"));
        self->event->wait(rootTime, [self] {
            // A bear wounded or killed during the pause keeps that state instead of being pulled
            // back into the chase.
            if (self->state.kind != MobState::Dead && self->state.kind != MobState::Hurt)
                self->set_state(MobState::Aggro);
        });
    };
    play(name, o);
    double fraction = claw ? 0.4 : 0.6;
    event->wait(wnum(w, "lateness"), [self, w, fraction] {
        Bear& b = *self;
        // Aims again after the wind-up, so the strike follows a hero who moved meanwhile.
        if (b.game && b.game->hero) b.orientTo(b.game->hero.get());
        b.sprite->set_currentSpeed(1);
        b.event->waitUntil([self, w, fraction](double) {
            Bear& b = *self;
            Game* g = b.game;
            // Ends the strike when the bear was interrupted or there is no living hero to hit, and
            // takes the debug points away with it.
            if (b.state.kind != MobState::Attack || !g || !g->heroApi || g->heroApi->isDead()) {
                b.clearMarkers();
                return true;
            }
            // The blow lands from this share of the animation on: in one of 10 frames, a claw from
            // frame 4 and a bite from frame 6.
            if (b.sprite->get_currentFrame() < fraction * b.sprite->get_frameCount()) return false;
            // Drops the points of the previous pass, since the fan is drawn again on each update
            // while the strike lasts.
            b.clearMarkers();
            static rt::Ref<h2d::Tile> red;
            bool drawn = g->ui && g->ui->debugLayer;
            if (drawn) {
                if (!red) red = h2d::Tile::fromColor(0xFF0000, 1, 1, 1.0);
                b.markers = rt::create<h2d::Sprite>(g->ui->debugLayer);
            }
            double range = wnum(w, "range");
            for (int v = 0; v < RAYS; v++)
                for (int i = 0; i < POINTS; i++) {
                    double px, py;
                    fanPoint(b.sprite->x, b.sprite->y, b.get_rotation(), range, v, i, px, py);
                    if (drawn) {
                        auto dot = rt::create<h2d::Bitmap>(red, b.markers);
                        // The debug layer is in pixels, 16 to a tile.
                        dot->set_x(px * 16);
                        dot->set_y(py * 16);
                    }
                    // The first point that hits ends the strike, so one strike wounds at most once
                    // however many points touch the hero.
                    if (g->heroApi->checkHit(self.get(), w, px, py)) {
                        b.clearMarkers();
                        return true;
                    }
                }
            // A miss keeps the test alive: later updates try again from the bear's current place
            // until a hit or a change of state.
            return false;
        });
    });
}

// ---- the fleeing bear

void BearCol::construct(const rt::String& k, double x, double y) {
    cpt = 0;
    Bear::construct(k, x, y);
}

// Two wounds in five end in flight, the others in the usual chase.
void BearCol::afterHurt() { set_state(hxd::Math::random() < 0.4 ? MobState::Flee : MobState::Aggro); }

void BearCol::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    Bear::setAnimOptions(name, o);
    // Fills in the speed when none has been given. The ratio is the stamina, so a past bear at
    // stamina 1.5 moves its legs one and a half times as fast; the zero test guards the division.
    if (!o.speed && era() == RestrictTime::Past && name == rt::String("move") && C.speed != 0)
        o.speed = C.aggroSpeed / C.speed;
}

void BearCol::set_state(const MobState& s) {
    if (s.kind != MobState::Flee) return Bear::set_state(s);
    cpt = 0;
    // Heads directly away from the hero, give or take up to 1 radian. Without a hero the base
    // angle is 0.
    targetRotation = (game && game->hero ? getAngTo(game->hero.get()) : 0) + M_PI + hxd::Math::srand(1);
    play(rt::String("move"));
    state = s;
}

void BearCol::updateState(double dt) {
    if (scriptLock) return;
    if (state.kind != MobState::Flee) return Bear::updateState(dt);
    // Counts time steps, not updates; past 70 the flight ends in Stand, from where the bear may
    // notice the hero again.
    cpt += dt;
    if (cpt > 70)
        set_state(MobState::Stand);
    else
        updateFlee(dt);
}

void BearCol::updateFlee(double dt) {
    if (moveLock) return;
    // Moves along the current facing, not `targetRotation`, so a new heading takes effect as the
    // body turns.
    double a = get_rotation();
    if (move(C.aggroSpeed * dt * std::cos(a), C.aggroSpeed * dt * std::sin(a)))
        play(rt::String("move"));
    else
        setRandomDir();
    // About once in a hundred updates it aims away from the hero's present position, which also
    // corrects a random heading taken at an obstacle.
    if (hxd::Math::random() < 0.01)
        targetRotation = (game && game->hero ? getAngTo(game->hero.get()) : 0) + M_PI + hxd::Math::srand(1);
}

// ---- the wooden totem

void TotemWood::construct(const rt::String& k, double x, double y) {
    // Its only weapon belongs to the futur era: elsewhere it fails before joining the game.
    if (era() != RestrictTime::Futur) unsupportedWeapon(WeaponKind::WDefault);
    Mob::construct(k, x, y);
    initBounds(0.7, 0.7, 0.7, 0.7);
    // Facing and target are set together, so the totem does not start by turning.
    set_rotation(M_PI / 2);
    targetRotation = M_PI / 2;
    set_wkind(WeaponKind::WDefault);
}

// Both conditions are checked before any assignment, so a refused kind leaves the current weapon
// in place.
void TotemWood::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault || era() != RestrictTime::Futur) unsupportedWeapon(k);
    W = weapon(0, 0, 180, 0.2, 0.4, 0);
    wkind = k;
}

void TotemWood::initC() {
    Mob::initC();
    if (era() == RestrictTime::Futur) {
        C.speed = 0.05;
        C.aggroDist = 5;
    }
    C.aggroSpeed = speed = C.speed;
}

// These are defaults: an option already chosen by the caller or the base is left alone.
void TotemWood::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    Mob::setAnimOptions(name, o);
    if (era() != RestrictTime::Futur) return;
    bool attackAnim = name == rt::String("attack");
    if (attackAnim && !o.speed) o.speed = 2;
    if ((attackAnim || name == rt::String("hurt")) && !o.loop) o.loop = false;
    if (name == rt::String("stand") && !o.smooth) o.smooth = false;
}

void TotemWood::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    // Drops whatever was queued, such as the hop loop or the delayed return of an earlier wound,
    // so that it cannot act during this one.
    event->clear();
    rt::Ref<TotemWood> self(this);
    hurtThen(attacker, w, [self] { self->event->wait(0.5, [self] { self->set_state(MobState::Aggro); }); });
}

void TotemWood::set_state(const MobState& s) {
    // Entering Aggro twice would start a second hop loop and double the speed.
    if (s.same(state)) return;
    rt::Ref<TotemWood> self(this);
    switch (s.kind) {
        case MobState::Start: {
            if (game && game->hero) orientTo(game->hero.get());
            Sprite::PlayOptions o;
            o.onEnd = [self] { self->set_state(MobState::Aggro); };
            play(rt::String("attack"), o);
            break;
        }
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Aggro:
            play(rt::String("move"));
            // One loop per chase, ended by its own state test. It moves the totem itself, as
            // `updateState` does no moving.
            event->waitUntil([self](double dt) {
                TotemWood& t = *self;
                if (t.state.kind != MobState::Aggro) return true;
                if (t.game && t.game->hero) t.orientTo(t.game->hero.get());
                double n = t.sprite->get_frameCount();
                // Speed falls along the animation, which makes the hop: at `C.speed` 0.05 it is
                // 0.09 on the first frame, 0.04 halfway and 0 over the last tenth. With no frames
                // the ratio counts as 0.
                double v = std::max(2 * t.C.speed * (1 - (n > 0 ? t.sprite->get_currentFrame() / n : 0)) - 0.01, 0.0);
                double a = t.get_rotation();
                t.move(std::cos(a) * v * dt, std::sin(a) * v * dt);
                return false;
            });
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void TotemWood::updateState(double) {
    double A = C.aggroDist;
    switch (state.kind) {
        case MobState::Start:
            if (game && game->hero) orientTo(game->hero.get());
            break;
        case MobState::Stand:
            // Dividing by the time step makes the chance follow it: 0.08 at a step of 1, 0.04 at
            // 0.5.
            if (canSeeHero(A) && hxd::Math::random() / (game && game->dt > 0 ? game->dt : 1.0) < 0.08)
                set_state(MobState::Start);
            break;
        case MobState::Aggro:
            // Interest is lost at twice the distance that woke it, 10 against 5 in the futur era.
            if (!canSeeHero(2 * A)) set_state(MobState::Stand);
            break;
        default: break;
    }
}

}  // namespace ent::z::monsters
