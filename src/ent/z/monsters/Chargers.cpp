/*
 * Four monsters share one pattern: set_state does the work of entering a state, updateState moves
 * the creature and picks the next state, and hurt is replaced so that a blow triggers a reaction.
 * Creeper and Mole aim once with dashDirection, then call dash each step until it reports the end
 * of the run. Longer reactions are chains of timers and animation end handlers that hold a
 * reference to the monster, so the timed ones in Creeper and Mole check isRemoved before acting.
 * Flags such as dying, isReverse and moving keep a chain from being started twice.
 */
#include "ent/z/monsters/Chargers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ent/Damage.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Creeper, "ent.z.monsters.Creeper") {
    b.field("timeBetweenAggro", &Creeper::timeBetweenAggro);
    b.field("currentTimeAggro", &Creeper::currentTimeAggro);
    b.field("dying", &Creeper::dying);
}
QV_REFLECT(ent::z::monsters::Mole, "ent.z.monsters.Mole") {
    b.field("timeBetweenAggro", &Mole::timeBetweenAggro);
    b.field("currentTimeAggro", &Mole::currentTimeAggro);
}
QV_REFLECT(ent::z::monsters::Shell, "ent.z.monsters.Shell") {
    b.field("isReverse", &Shell::isReverse);
    b.field("timerToReverseUpMax", &Shell::timerToReverseUpMax);
    b.field("timerToReverseUp", &Shell::timerToReverseUp);
}
QV_REFLECT(ent::z::monsters::Mamut, "ent.z.monsters.Mamut") {
    b.field("moving", &Mamut::moving);
    b.field("moveSpeed", &Mamut::moveSpeed);
}

namespace chargers_impl {
namespace {

// An unset loop is passed on unset, leaving the choice to play.
Sprite::PlayOptions opts(double speed, std::optional<bool> loop = std::nullopt, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

// A direction packs both axes as (x + 1) + 4 * (y + 1), each axis being -1, 0 or 1. So 4 is left
// (-1, 0), 6 is right (1, 0), 1 is up (0, -1) and 9 is down (0, 1).
double unitX(int32_t d) { return (d & 3) - 1; }
double unitY(int32_t d) { return (d >> 2) - 1; }

// Far from the hero a wandering monster is put back in Stand.
void standWhenFar(Mob* m) {
    if (m->stateKind() != MobState::Stand && m->game && m->game->hero && m->getDistTo(m->game->hero.get()) > 160)
        m->set_state(MobState::Stand);
}

// The dash along the sprite's direction; whether it goes on.
bool dash(Mob* m, double dt) {
    // The direction is the one fixed when the dash began; it is not aimed again, so a hero who
    // steps aside is missed.
    int32_t d = m->sprite->dir;
    if (!m->move(m->speed * dt * unitX(d), m->speed * dt * unitY(d))) return false;
    Entity* h = m->game && m->game->hero ? m->game->hero.get() : nullptr;
    if (!h) return true;
    bool horizontal = d == 4 || d == 6;
    // The run also ends once the monster draws level with the hero along its line of travel.
    // Dashing right at a hero standing at x = 10, it stops when its own x passes 9.5, even if the
    // hero is rows away.
    if (horizontal ? std::abs(m->sprite->x - h->sprite->x) < 0.5 : std::abs(m->sprite->y - h->sprite->y) < 0.5)
        return false;
    return true;
}

// A null attacker gives false, so callers need no check of their own.
bool powerNamed(Entity* a, const char* name) {
    return a && a->isKind(EntityKind::EPowerDamage) && a->kind.name == rt::String(name);
}

}  // namespace
}  // namespace chargers_impl

using namespace chargers_impl;

int32_t dashDirection(Mob* m) {
    Entity* h = m->game && m->game->hero ? m->game->hero.get() : nullptr;
    double dx = h ? m->sprite->x - h->sprite->x : 0, dy = h ? m->sprite->y - h->sprite->y : 0;
    // dx and dy run from the hero to the monster, so a positive dx means the hero is to the left.
    // With dx = 3 and dy = -1 the result is 4, left. Equal distances choose the vertical axis, and
    // with no hero both are 0 and the result is 9, down.
    int32_t d = std::abs(dy) < std::abs(dx) ? (dx > 0 ? 4 : 6) : (dy > 0 ? 1 : 9);
    m->sprite->set_dir(d);
    m->targetRotation = std::atan2(unitY(d), unitX(d));
    return d;
}

// ---- the creeper

void Creeper::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    setBoxes(-0.35, -0.7, 0.35, 0, -0.4, -0.8, 0.4, 0.1);
    sprite->setShadow(16, 8);
    set_wkind(WeaponKind::WWeapon1);
    timeBetweenAggro = 0.5;
    currentTimeAggro = 0;
    dying = false;
}

void Creeper::initC() {
    Mob::initC();
    C.speed = 0.01;
    C.aggroSpeed = 0.06;
    C.aggroDist = 3;
    speed = C.speed;
}

void Creeper::set_wkind(WeaponKind k) {
    W = weapon();
    wkind = k;
}

// A blow takes no life here: it lights the fuse, whatever the weapon.
void Creeper::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) { set_state(MobState::Attack); }

bool Creeper::heroCollide() {
    if (!Mob::heroCollide()) return false;
    set_state(MobState::Attack);
    return true;
}

void Creeper::set_state(const MobState& s) {
    // Each change of state falls back to the walking speed first, and Aggro then raises it, so a
    // dash cannot leave its speed behind.
    speed = C.speed;
    // Leaving Aggro starts the pause before the next dash; update counts it down and updateState
    // refuses Aggro while it is above 0.
    if (state.kind == MobState::Aggro && s.kind != MobState::Aggro) currentTimeAggro = timeBetweenAggro;
    switch (s.kind) {
        case MobState::Start: play(rt::String("stand")); break;
        case MobState::Stand: play(rt::String("move")); break;
        case MobState::Aggro:
            play(rt::String("move"), opts(4));
            speed = C.aggroSpeed;
            dashDirection(this);
            break;
        case MobState::Attack: {
            // A second blow or touch during the fuse comes back here; without this flag each one
            // would start another timer and make another bomb.
            if (dying) break;
            dying = true;
            play(rt::String("stand"));
            sound(this, "sfxBank/mobs/will_explode.wav");
            rt::Ref<Creeper> self(this);
            auto fire = [self] {
                // The creeper may have been taken away while the timer ran; the reference keeps
                // the object alive but does not keep it in the level.
                if (self->isRemoved()) return;
                double w = self->collideBounds->xMax - self->collideBounds->xMin;
                // The bomb is created one collision-box width above the creeper's position, and
                // the creeper is then moved onto the bomb so that both animations play in one
                // place.
                auto bomb = rt::create<ent::z::fx::CreeperBomb>(self->sprite->x, self->sprite->y - w);
                self->sprite->set_x(bomb->sprite->x);
                self->sprite->set_y(bomb->sprite->y);
                self->play(rt::String("death"));
                self->Mob::die();
            };
            if (game)
                game->event->wait(1, fire);
            else
                event->wait(1, fire);
            break;
        }
        // The base class handles the remaining states itself, hence the return before the
        // assignment below.
        default: return Mob::set_state(s);
    }
    state = s;
}

void Creeper::updateState(double dt) {
    switch (state.kind) {
        case MobState::Stand:
            if (canAggro(C.aggroDist) && currentTimeAggro <= 0) set_state(MobState::Aggro);
            if (chance(0.1)) set_state(MobState::Patrol);
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (canAggro(C.aggroDist) && currentTimeAggro <= 0)
                set_state(MobState::Aggro);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            break;
        case MobState::Aggro:
            if (!dash(this, dt)) set_state(MobState::Patrol);
            break;
        case MobState::Attack: {
            speed = 0;
            // A new equal amount on red, green and blue each step makes the sprite flicker in
            // brightness without changing hue.
            double r = hxd::Math::random();
            sprite->set_colorAdd(rt::create<h3d::Vector>(r, r, r, 0));
            if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.4, 0.3);
            break;
        }
        default: break;
    }
}

void Creeper::update(double dt) {
    standWhenFar(this);
    // Stops counting once below 0; updateState accepts 0 or less.
    if (currentTimeAggro >= 0) currentTimeAggro -= dt;
    Mob::update(dt);
}

// ---- the mole

void Mole::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    setBoxes(-0.35, -0.7, 0.35, 0, -0.4, -0.8, 0.4, 0.1);
    sprite->setShadow(16, 8);
    set_wkind(WeaponKind::WWeapon1);
    timeBetweenAggro = 0.5;
    currentTimeAggro = 0;
}

void Mole::initC() {
    Mob::initC();
    C.speed = 0.03;
    C.aggroSpeed = 0.05;
    C.aggroDist = 3;
    speed = C.speed;
}

void Mole::set_wkind(WeaponKind k) {
    W = weapon();
    wkind = k;
}

// Special covers the whole burrowing trip, from going down to the end of coming up, and the mole
// can't be hit during it. hurt makes the same test for callers that skip this one.
bool Mole::canBeHit() { return state.kind != MobState::Special && Mob::canBeHit(); }

void Mole::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value& extra) {
    if (state.kind == MobState::Special) return;
    Mob::hurt(attacker, w, extra);
}

void Mole::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Start: play(rt::String("stand")); break;
        case MobState::Stand: play(rt::String("move")); break;
        case MobState::Aggro:
            play(rt::String("move"), opts(1.5));
            speed = C.aggroSpeed;
            dashDirection(this);
            break;
        case MobState::Special:
            speed = 0;
            // The state is stored before teleport because the last handler of that chain acts only
            // if it still finds Special.
            state = s;
            teleport();
            return;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Mole::updateState(double dt) {
    switch (state.kind) {
        case MobState::Stand:
            if (canAggro(C.aggroDist) && currentTimeAggro <= 0) set_state(MobState::Aggro);
            if (chance(0.1)) set_state(MobState::Patrol);
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (canAggro(C.aggroDist) && currentTimeAggro <= 0)
                set_state(MobState::Aggro);
            else if (patrolTime < 0)
                set_state(MobState::Stand);
            else if (chance(0.005))
                set_state(MobState::Special);
            break;
        case MobState::Aggro:
            if (!dash(this, dt)) set_state(MobState::Patrol);
            break;
        default: break;
    }
}

void Mole::update(double dt) {
    standWhenFar(this);
    if (currentTimeAggro >= 0) currentTimeAggro -= dt;
    Mob::update(dt);
}

// Runs the trip as a chain: the "goDown" animation ends, the sprite is hidden, a wait passes,
// resurface picks the spot, the sprite shows again and "goUpper" leads back to Patrol.
void Mole::teleport() {
    speed = 0;
    rt::Ref<Mole> self(this);
    // Both waits use the same timer: the game's when there is one, else the mole's own.
    rt::Ref<WaitEvent> ev = game ? game->event : event;
    play(rt::String("goDown"), opts(1, false, [self, ev] {
             self->sprite->set_visible(false);
             // The wait is 1, 2 or 3: a random value of 0.5 gives 1 + int(1.5) = 2.
             ev->wait(1 + int(hxd::Math::random() * 3), [self] {
                 if (self->isRemoved()) return;
                 // The move comes before the sprite is shown, so the mole is not seen jumping from
                 // its old place.
                 self->resurface();
                 self->sprite->set_visible(true);
                 if (self->intoScreen()) sound(self.get(), "sfxBank/mobs/dig.ogg");
                 self->play(rt::String("goUpper"), opts(1, true, [self] {
                                // If something else changed the state while the mole was rising,
                                // that newer state is left alone.
                                if (self->state.kind != MobState::Special) return;
                                self->set_state(MobState::Patrol);
                                // Special set the speed to 0, so the walking speed has to be
                                // restored for the patrol.
                                self->speed = self->C.speed;
                            }));
             });
         }));
    ev->wait(0.5, [self] {
        if (!self->isRemoved()) sound(self.get(), "sfxBank/mobs/dig.ogg");
    });
}

void Mole::resurface() {
    // The 49 offsets include (0, 0), so the mole may also come up exactly where it dug.
    std::vector<std::pair<int, int>> offs;
    for (int dx = -3; dx <= 3; dx++)
        for (int dy = -3; dy <= 3; dy++) offs.emplace_back(dx, dy);
    // A uniform order without repetition.
    for (size_t i = offs.size(); i > 1; i--) std::swap(offs[i - 1], offs[size_t(hxd::Math::random() * i) % i]);
    double x0 = sprite->x, y0 = sprite->y;
    auto& b = *collideBounds;
    // A spot is refused if its own point or one of the four corners of the collision box there is
    // blocked. With no level nothing is blocked.
    auto blocked = [&](double x, double y) {
        if (!game || !game->level) return false;
        auto& l = *game->level;
        return l.fcollide(x, y, this, true) || l.fcollide(x + b.xMin, y + b.yMin, this, true) ||
               l.fcollide(x + b.xMax, y + b.yMin, this, true) || l.fcollide(x + b.xMin, y + b.yMax, this, true) ||
               l.fcollide(x + b.xMax, y + b.yMax, this, true);
    };
    for (auto [dx, dy] : offs) {
        double x = x0 + dx, y = y0 + dy;
        if (blocked(x, y)) continue;
        // canSeeHero takes no position and looks from where the mole stands, so the mole is moved
        // first; a spot that fails is overwritten by the next try or by the restore at the end.
        sprite->set_x(x);
        sprite->set_y(y);
        if (canSeeHero(4)) return;
    }
    sprite->set_x(x0);
    sprite->set_y(y0);
}

// ---- the shell

void Shell::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    setBoxes(-0.35, -0.6, 0.35, 0, -0.4, -0.7, 0.4, 0.1);
    sprite->setShadow(16, 8);
    set_wkind(WeaponKind::WWeapon1);
    isReverse = false;
    timerToReverseUpMax = 200;
    timerToReverseUp = 0;
}

void Shell::initC() {
    Mob::initC();
    C.speed = speed = 0.02;
}

void Shell::set_wkind(WeaponKind k) {
    W = weapon();
    wkind = k;
}

// True for each power except Rariza. hurt does not consult this; it turns Deza away by name.
bool Shell::powerBlock(const rt::String& power) { return power != rt::String("Rariza"); }

void Shell::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    if (powerNamed(attacker, "Deza")) return;
    // Only a shell already on its back passes the blow on to hurtThen. One that is still turning
    // over ignores it, and an upright one is flipped without a wound.
    if (isReverse) return hurtThen(attacker, w, nullptr);
    rt::String cur = sprite->get_currentAnim();
    if (cur == rt::String("UDToReverse") || cur == rt::String("LRToReverse")) return;
    reverse();
}

void Shell::reverse() {
    sound(this, "sfxBank/ShellDown.ogg");
    // Set when the flip begins, but update counts it down only while isReverse holds, so the
    // turning animation does not use up any of it. At dt = 1 the 200 lasts 200 updates.
    timerToReverseUp = timerToReverseUpMax;
    int32_t d = sprite->dir;
    rt::Ref<Shell> self(this);
    // isReverse changes at the end of the animation. Until then the animation's name is what marks
    // the shell as turning, and both hurt and updateState look for it.
    play(rt::String(d == 1 || d == 9 ? "UDToReverse" : "LRToReverse"), opts(1.5, false, [self] {
             self->isReverse = true;
             self->play(rt::String("reverse"), opts(2));
         }));
}

// isReverse stays true until the shell is upright again, so it can still be wounded and does not
// walk while it rolls back.
void Shell::reverseUp() {
    int32_t d = sprite->dir;
    rt::Ref<Shell> self(this);
    play(rt::String(d == 1 || d == 9 ? "reverseToUD" : "reverseToLR"), opts(1, false, [self] {
             self->isReverse = false;
             self->set_state(MobState::Patrol);
         }));
}

void Shell::set_state(const MobState& s) {
    switch (s.kind) {
        // On its back (a wound's end leads to Stand) it keeps showing its belly.
        case MobState::Start:
            if (!isReverse) play(rt::String("stand"));
            break;
        case MobState::Stand:
            if (!isReverse) play(rt::String("move"));
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Shell::updateState(double dt) {
    if (isReverse) return;
    rt::String cur = sprite->get_currentAnim();
    if (cur == rt::String("UDToReverse") || cur == rt::String("LRToReverse")) return;  // turning over
    if (state.kind == MobState::Patrol) {
        updatePos(dt);
        if (patrolTime < 0) set_state(MobState::Stand);
    } else if (state.kind == MobState::Stand && chance(0.1)) {
        set_state(MobState::Patrol);
    }
}

void Shell::update(double dt) {
    standWhenFar(this);
    Mob::update(dt);
    // Tested after Mob::update, so a shell removed during that step does not start to roll back.
    if (!isReverse || isRemoved()) return;
    if (timerToReverseUp > 0) {
        timerToReverseUp -= dt;
    } else {
        rt::String cur = sprite->get_currentAnim();
        // The timer stays spent while the shell rolls back; without this test the animation would
        // restart on each update and not reach its end.
        if (cur != rt::String("reverseToUD") && cur != rt::String("reverseToLR")) reverseUp();
    }
}

// ---- the mammoth

void Mamut::construct(const rt::String& k, double x, double y) {
    moveSpeed = 0;
    moving = false;
    Mob::construct(k, x - 0.5, y);
    moveLock = true;
    set_isCollide(true);
    initBounds(1.98, 1.98, 1.98, 1.98);
    // The collision box loses 0.1 at the top and 0.05 on each side, while the hit box is trimmed
    // at the top alone.
    collideBounds->yMin += 0.1;
    hitBounds->yMin += 0.1;
    collideBounds->xMin += 0.05;
    collideBounds->xMax -= 0.05;
    play(rt::String("wait"), opts(0.5));
}

bool Mamut::powerBlock(const rt::String& power) { return power == rt::String("Deza"); }

void Mamut::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    // Ordinary weapons and blows without an attacker do nothing, and a mammoth already set off
    // can't be redirected until it stops.
    if (!attacker || !attacker->isKind(EntityKind::EPowerDamage) || moving) return;
    if (powerBlock(attacker->kind.name)) return;  // Deza's power does not move it
    moving = true;
    // The direction from the hero to the mammoth is fixed at the blow, so it runs away from where
    // the hero stood then, not from where the hero is when the wait ends.
    int32_t d = game && game->hero ? game->hero->getDirTo(this) : sprite->dir;
    sound(this, "sfxBank/mobs/mamut.wav");
    play(rt::String("hit"));
    rt::Ref<Mamut> self(this);
    event->wait(0.8, [self, d] {
        self->play(rt::String("run"), opts(3));
        self->Mob::set_state(MobState::Run);
        double a = std::atan2(unitY(d), unitX(d));
        self->set_rotation(a);
        self->targetRotation = a;
        self->sprite->set_dir(d);
        self->moveSpeed = 0;
    });
}

void Mamut::updateState(double dt) {
    if (state.kind != MobState::Run) return;
    // The phase grows by 0.1 per unit of dt and wraps at a quarter turn, about every 16 updates at
    // dt = 1. Each wrap is a footfall, with its shake and sound.
    moveSpeed += 0.1 * dt;
    double a = std::abs(std::cos(moveSpeed));
    if (moveSpeed > M_PI / 2) {
        moveSpeed -= M_PI / 2;
        if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.5, 0.3);
        sound(this, "sfxBank/mobs/mamut_walk.wav");
    }
    int32_t d = sprite->dir;
    // The stride surges and slows with the phase: at dt = 1 it goes from 0.05 * 1.5 = 0.075 just
    // after a footfall down to 0.05 * 0.5 = 0.025 just before the next.
    double step = dt * 0.05 * (a + 0.5);
    if (move(step * unitX(d), step * unitY(d))) return;
    // On hitting something, the mammoth settles on the nearest quarter of a cell: x = 7.3 gives
    // floor(29.7) / 4 = 7.25.
    sprite->set_x(std::floor(sprite->x * 4 + 0.5) / 4);
    sprite->set_y(std::floor(sprite->y * 4 + 0.5) / 4);
    // Checked after the snap, since the mammoth's final place can leave the hero caught in it.
    if (game && game->hero && game->hero->isStuckInWall()) game->hero->recalNearest();
    moving = false;
    Mob::set_state(MobState::Stand);
    // Played after the base class has changed state, so that "wait" is the animation left showing.
    play(rt::String("wait"), opts(0.5));
}

}  // namespace ent::z::monsters
