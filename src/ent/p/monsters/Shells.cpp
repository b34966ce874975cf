/*
 * Runs three monsters as state machines laid over Mob: updateState decides from probes of the
 * level and the hero, set_state starts the animation of the new state, and callbacks at an
 * animation's end or on the event object bring the next change. The weapon record supplies the
 * reload from which the shell and the woodlouse set attackDelay. Every update holds a reference to
 * its own monster, lets Mob::update run, and goes on to heroCollide only if the monster is still
 * in the world.
 */
#include "ent/p/monsters/Shells.h"

#include <cmath>

#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Mesh.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Shell, "ent.p.monsters.Shell") {}
QV_REFLECT(ent::p::monsters::BlueShell, "ent.p.monsters.BlueShell") {
    b.field("gravity", &BlueShell::gravity);
    b.field("back", &BlueShell::back);
    b.field("oldAcc", &BlueShell::oldAcc);
}
QV_REFLECT(ent::p::monsters::Cloporte, "ent.p.monsters.Cloporte") {}

namespace shells {
namespace {

double num(const rt::Ref<rt::Anon>& w, const char* f) { return w ? w->get(rt::String(f)).toFloat() : 0; }

// The played share of the current animation; an animation without frames gives 0 instead of a
// division by zero.
double progress(Entity& e) {
    int32_t n = e.sprite->get_frameCount();
    return n > 0 ? e.sprite->get_currentFrame() / n : 0;
}

}  // namespace
}  // namespace shells

// ---------------------------------------------------------------- shell

void Shell::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    resetBounds();
    set_wkind(WeaponKind::WDefault);
    // Must follow set_wkind, which installs the record read here. The random share of the reload
    // (80, so a delay from 0 up to 80) keeps shells created together from firing in step.
    attackDelay = rnd() * shells::num(W, "reload");
    hasGravity = false;
    updateBounds(0);
}

void Shell::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 80, 0, 0, 0)); }

void Shell::initC() {
    Mob::initC();
    C.speed = speed = 0.2;
}

void Shell::resetBounds() {
    collideBounds->set(-0.4, -0.8, 0.4, 0);
    hitBounds->set(-0.4, -0.8, 0.4, 0);
}

// Probes one tile right, then left, then above, and takes the floor when none is solid, so in a
// corner a wall wins over the ceiling. The boxes are rebuilt from constants on each call, so
// repeated calls don't add up. At a right wall with e = 0.8 the box spans x from -1.6 to -0.8,
// that is, 0.8 off the surface.
void Shell::updateBounds(double e) {
    resetBounds();
    double x = sprite->x, y = sprite->y, r;
    double b[4];
    bool ground = false;
    if (solid(*this, x + 1, y)) {
        b[0] = -0.8 - e, b[1] = -0.4, b[2] = -e, b[3] = 0.4, r = -M_PI / 2;
    } else if (solid(*this, x - 1, y)) {
        b[0] = e, b[1] = -0.4, b[2] = 0.8 + e, b[3] = 0.4, r = M_PI / 2;
    } else if (solid(*this, x, y - 1)) {
        b[0] = -0.4, b[1] = e, b[2] = 0.4, b[3] = 0.8 + e, r = M_PI, ground = true;
    } else {
        b[0] = -0.4, b[1] = -0.8 - e, b[2] = 0.4, b[3] = -e, r = 0, ground = true;
    }
    collideBounds->set(b[0], b[1], b[2], b[3]);
    hitBounds->set(b[0], b[1], b[2], b[3]);
    targetRotation = sprite->set_rotation2D(r);
    set_rotation(targetRotation);
    // Floor and ceiling shells are set three pixels above a row line. With 12-pixel cells y = 4.6
    // becomes 5 - 0.25 = 4.75, and a second call gives 4.75 again, which matters because an attack
    // calls this on each step.
    if (ground) sprite->set_y(std::ceil(sprite->y) - 3 / cellOf(*this));
}

MobState Shell::set_state(MobState s) {
    // Asking for the current state changes nothing, so the animation isn't restarted and no second
    // set of callbacks is queued.
    if (s == state) return s;
    if (s == MobState::Stand) {
        updateBounds(0);
        Sprite::PlayOptions o;
        o.speed = 0.6;
        play(rt::String("stand"), o);
    } else if (s == MobState::Attack) {
        // The next delay is 80 give or take 10, counted from the start of the attack and not from
        // the volley.
        attackDelay = shells::num(W, "reload") + srnd(10);
        Shell* self = this;
        // The attack is a chain: "standup" ends in volley, volley plays "sit", and the end of
        // "sit" returns to Stand.
        play(rt::String("standup"), once(1.5, [self] { self->volley(); }));
        // Lifts the boxes with the picture until the state leaves Attack. A quarter into "standup"
        // they are 0.2 tiles off the surface; a quarter into "sit" the share is reversed to 0.75,
        // which gives 0.6.
        event->waitUntil([self](double) {
            if (self->state != MobState::Attack) return true;
            double p = shells::progress(*self);
            if (self->sprite->get_currentAnim() == rt::String("sit")) p = 1 - p;
            self->updateBounds(0.8 * p);
            return false;
        });
    } else {
        Mob::set_state(s);
    }
    state = s;
    return s;
}

// Moves the starting point off the shell by its facing: 6 raises it by 1.5 tiles, 4 lowers it by
// 1.5, and 9 and 1 shift it sideways. The five bolts get the same point and angle. That angle is a
// quarter turn back from targetRotation, so a floor shell at rotation 0 fires at -pi / 2, straight
// up.
void Shell::volley() {
    double ox = 0, oy = 0;
    switch (sprite->dir) {
        case 9: ox = 1.2; break;
        case 1: ox = -1.5; break;
        case 6: oy = -1.5; break;
        case 4: oy = 1.5; break;
        default: break;
    }
    for (int i = 0; i < 5; i++)
        rt::create<projectiles::ShellBolt>(this, sprite->x + ox, sprite->y + oy, targetRotation - M_PI / 2);
    Shell* self = this;
    // The state is still Attack during this pause and during "sit", so the callback queued by
    // set_state goes on fitting the boxes.
    event->wait(0.1, [self] {
        Sprite::PlayOptions o = once(1.5, [self] { self->set_state(MobState::Stand); });
        o.smooth = false;
        self->play(rt::String("sit"), o);
    });
}

void Shell::updateState(double dt) {
    if (state == MobState::Stand) {
        if (intoScreen() && attackDelay <= 0) set_state(MobState::Attack);
    } else if (state == MobState::Jump) {
        // Moves first, so that the landing and wall probes below see the new position.
        updatePos(dt);
        auto& cb = *collideBounds;
        double x = sprite->x, y = sprite->y;
        if (onGround()) {
            // Gravity stays on for a shell that landed and goes off for one that met a wall, since
            // a clinging shell would otherwise slide down. Stand then refits the boxes to the
            // surface through updateBounds.
            hasGravity = true;
            set_state(MobState::Stand);
        } else if (solid(*this, x + cb.xMin - 0.1, y - 0.1) || solid(*this, x + cb.xMax + 0.1, y - 0.1)) {
            hasGravity = false;
            set_state(MobState::Stand);
        }
    }
}

bool Shell::canSeeHero(double dist) {
    Entity* h = heroEntity(*this);
    // heroDead is also true when the game has no heroApi, so such a hero is never seen. The sight
    // line runs from half a tile above the shell's origin to one tile above the hero's; without a
    // level it counts as clear.
    if (!h || heroDead(*this) || getDistTo(h) > dist) return false;
    return !game->level || game->level->hasSight(this, sprite->x, sprite->y - 0.5, 0, h->sprite->x, h->sprite->y - 1, 0);
}

bool Shell::canAttack(double) { return intoScreen() && attackDelay <= 0; }

void Shell::die() {
    // Holds the shell through Mob::die, which may drop other references to it.
    rt::Ref<Mob> keep(this);
    double a = srnd(M_PI);
    double x = sprite->x + collideBounds->xMin, y = sprite->y + collideBounds->yMin;
    // Eight bolts a quarter of pi apart make a full circle, and the random first angle turns the
    // whole ring.
    for (int i = 0; i < 8; i++, a += M_PI / 4) rt::create<projectiles::ShellBolt>(this, x, y, a);
    Mob::die();
}

void Shell::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- blue shell

void BlueShell::construct(const rt::String& k, double x, double y) {
    // Set before Mob::construct so that an override reached from there, such as set_rotation,
    // finds a valid gravity.
    oldAcc = 0;
    back = false;
    gravity = 1;
    Mob::construct(k, x, y);
    initBounds(0.7, 0.7, 0.8, 0.8);
    set_state(MobState::Patrol);
    // A solid tile above makes it a ceiling crawler. The rotation is applied again because
    // set_rotation picks the mesh pose from gravity, which has just changed.
    if (solid(*this, sprite->x, sprite->y - 1)) {
        gravity = -1;
        set_rotation(targetRotation);
    }
    // A 3D shell with nothing solid a tile above or below starts in the air. Its meshes go down by
    // half the box height so that it tumbles about its middle instead of its base, and both boxes
    // move down by half a tile.
    if (is3D && !solid(*this, sprite->x, sprite->y + 1) && !solid(*this, sprite->x, sprite->y - 1)) {
        drawSpin();
        R[0] = R[1] = R[2] = 0;
        double h = collideBounds->yMax - collideBounds->yMin;
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()))
            for (auto* m : s3->getMeshes()) m->set_z(-h / 2);
        collideBounds->yMin += 0.5, collideBounds->yMax += 0.5;
        hitBounds->yMin += 0.5, hitBounds->yMax += 0.5;
        set_state(MobState::Jump);
    }
    flip2D();
}

void BlueShell::drawSpin() {
    static const double spins[] = {0.02, 0.05, -0.05};
    vr[0] = srnd(0.05);
    // floor(rnd() * 3) gives 0, 1 or 2, which picks one of the three speeds. The spins are radians
    // per unit of dt, as update adds vr * dt to R.
    vr[1] = spins[rt::clampToInt(std::floor(rnd() * 3)) % 3];
    vr[2] = 0;
}

void BlueShell::flip2D() {
    if (!is3D) sprite->set_rotation2D(gravity < 0 || back ? M_PI : 0);
}

void BlueShell::initC() {
    Mob::initC();
    C.speed = speed = 0.04;
}

// On a ceiling the mesh is turned over about its x axis, which puts it below its origin, and then
// raised by the box height to fill the same space again. Jump is left out so that the centred
// meshes and the tumbling set elsewhere are not overwritten. Without boxes the height counts as 0.
double BlueShell::set_rotation(double a) {
    if (is3D && state != MobState::Jump)
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
            double h = collideBounds ? collideBounds->yMax - collideBounds->yMin : 0;
            for (auto* m : s3->getMeshes()) {
                m->setRotate(gravity < 0 ? M_PI : 0, 0, 0);
                m->set_z(gravity < 0 ? h : 0);
            }
        }
    return Mob::set_rotation(a);
}

void BlueShell::setAnimOptions(const rt::String& name, Sprite::PlayOptions& o) {
    Mob::setAnimOptions(name, o);
    // Applies only when neither the caller nor Mob::setAnimOptions has chosen a speed.
    if (!o.speed && name == rt::String("move") && game && game->state && game->state->currentTime == 2) o.speed = 1.3;
}

void BlueShell::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("impact")) {
        // An impact in any other state is dropped and its value is not kept, but the script's
        // callback still runs. The callback also doesn't wait for the shell to get back on its
        // feet.
        if (state == MobState::Patrol) {
            impact = args;
            set_state(MobState::Special);
        }
        // The script goes on: it would otherwise wait for ever.
        if (onEnd) onEnd();
        return;
    }
    // "gravity" reaches the platform fighter; any other name raises.
    Mob::scriptSpecial(name, args, onEnd);
}

// "Deza" and "Hero" work only while the shell lies on its back; other powers are accepted in any
// state.
bool BlueShell::checkPowerHit(const rt::String& power) {
    if (power == rt::String("Deza") || power == rt::String("Hero")) return back;
    return true;
}

void BlueShell::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
}

MobState BlueShell::set_state(MobState s) {
    if (s == state) return s;
    BlueShell* self = this;
    switch (s) {
        case MobState::Patrol:
            back = false;
            play(rt::String("move"));
            break;
        case MobState::Jump: play(rt::String("stand")); break;
        case MobState::Special:
            back = true;
            // Reads gravity before it is reset below: a ceiling shell goes straight to "stand02",
            // a floor shell plays "hurt01" first.
            if (gravity < 0)
                play(rt::String("stand02"));
            else
                play(rt::String("hurt01"), once(1, [self] { self->play(rt::String("stand02")); }));
            // Makes updateZ pull downwards, so a shell hit on the ceiling falls off it.
            gravity = 1;
            // After a wait of 2 to 3 it plays "turn", and the end of that animation brings Patrol,
            // which clears back.
            event->wait(2 + rnd(), [self] {
                self->play(rt::String("turn"), once(1, [self] { self->set_state(MobState::Patrol); }));
                sfx(self, "sfxBank/mobs/blueshell_turn.wav");
            });
            break;
        default: Mob::set_state(s); break;
    }
    state = s;
    // Comes after the switch because the picture depends on both back and gravity, which the cases
    // change.
    flip2D();
    return s;
}

void BlueShell::updateState(double dt) {
    if (state == MobState::Patrol) {
        // Waits until the last turn is complete. Otherwise the wall still ahead would reverse the
        // target again on the next step. wrapAngle makes rotations a full turn apart count as
        // equal.
        if (wrapAngle(get_rotation() - targetRotation) != 0) return;
        // g mirrors the probes: on a floor the wall test is at y - 0.1 and the ground test at y +
        // 0.8; on a ceiling they are at y + 0.1 and y - 0.8. A lift also counts as ground.
        double f = sprite->dir == 6 ? 0.7 : -0.7, x = sprite->x, y = sprite->y, g = gravity;
        if (solid(*this, x + f, y - 0.1 * g))
            targetRotation = M_PI - targetRotation;
        else if (!solid(*this, x + f, y + 0.8 * g) && !onLift(x + f, y + 0.99 * g))
            targetRotation = M_PI - targetRotation;
        updatePos(dt);
    } else if (state == MobState::Jump) {
        // zAcc passing from zero or more to below zero means that a fall became a rise, which is a
        // bounce. Each bounce draws a new spin, but the sound needs the hero within 10 tiles.
        if (oldAcc >= 0 && zAcc < 0) {
            if (Entity* h = heroEntity(*this))
                if (getDistTo(h) < 10) sfx(this, "sfxBank/mobs/blueshell_bounce.ogg");
            drawSpin();
        }
        oldAcc = zAcc;
    }
}

void BlueShell::updateZ(double dt) {
    // Long steps are cut to 2 so that one slow frame can't carry the shell far. From rest in 2D,
    // dt = 5 counts as 2: zAcc becomes 0.05 and the move is 0.1 tiles. The sign of gravity sends
    // the same pull to floor or ceiling.
    double d = std::min(dt, 2.0);
    zAcc = std::min(zAcc + d * (is3D ? 0.015 : 0.025), 0.7);
    if (!move(0, d * zAcc * gravity)) zAcc = 0;
}

void BlueShell::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
    if (is3D && state == MobState::Jump) {
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()))
            if (s3->obj) s3->obj->setRotate(R[0], R[1], R[2]);
        for (int i = 0; i < 3; i++) R[i] += vr[i] * dt;
    }
}

// ---------------------------------------------------------------- woodlouse

void Cloporte::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.5, -1, 0.5, 0);
    hitBounds->set(-0.5, -1, 0.5, 0);
    // Must come before Patrol, which reads the reload from the record installed here.
    set_wkind(WeaponKind::WDefault);
    set_state(MobState::Patrol);
}

void Cloporte::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(3, 0.4 * M_PI, 30, 0.2, 0.3, 0.1)); }

void Cloporte::initC() {
    Mob::initC();
    C.speed = speed = 0.03;
    C.aggroDist = 20;
    C.aggroSpeed = 5 * C.speed;
}

double Cloporte::cameraDist() {
    // Without a scroll the camera counts as being on the monster, so it wakes and doesn't go back
    // to sleep.
    if (!game || !game->scroll) return 0;
    return getDistTo(nullptr, game->scroll->x, game->scroll->y);
}

bool Cloporte::canBeHit() { return intoScreen() && Mob::canBeHit(); }

bool Cloporte::canSeeHero(double dist) {
    Entity* h = heroEntity(*this);
    // The hero's ground row must equal the woodlouse's own row, and the hero may be at most 8
    // tiles above or below. Only then does the base test run.
    if (!h || getGroundY(h) != rt::clampToInt(std::trunc(sprite->y)) || std::abs(h->sprite->y - sprite->y) > 8) return false;
    return Mob::canSeeHero(dist);
}

bool Cloporte::canAttack(double) { return intoScreen() && attackDelay <= 0; }

MobState Cloporte::set_state(MobState s) {
    // Dead is final: an animation or wait callback that arrives late can't bring the monster back
    // to Patrol.
    if (state == MobState::Dead) return state;
    Cloporte* self = this;
    switch (s) {
        case MobState::Stand:
            speed = C.speed;
            play(rt::String("stand"));
            break;
        case MobState::Patrol: {
            attackDelay = shells::num(W, "reload");
            speed = C.speed;
            Sprite::PlayOptions o;
            o.speed = 1.3;
            play(rt::String("move"), o);
            break;
        }
        case MobState::Attack:
            attackDelay = shells::num(W, "reload");
            // The way back to Patrol runs through "pike_attack", a short wait and "pike_respawn".
            // Patrol sets attackDelay again, so a full reload passes before the next attack.
            play(rt::String("pike_attack"), once(1.2, [self] {
                self->event->wait(0.15, [self] {
                    self->play(rt::String("pike_respawn"), once(1, [self] { self->set_state(MobState::Patrol); }));
                });
            }));
            // Fires one fan, once the animation is past 40 percent: with 10 frames, beyond frame
            // 4. Returning true ends the wait, so the fan isn't repeated, and leaving Attack
            // earlier cancels it. The three pikes go straight up and 0.3 radians to either side.
            event->waitUntil([self](double) {
                if (self->state != MobState::Attack) return true;
                if (self->sprite->get_currentFrame() <= 0.4 * self->sprite->get_frameCount()) return false;
                for (double a : {-M_PI / 2 - 0.3, -M_PI / 2, -M_PI / 2 + 0.3})
                    rt::create<projectiles::CloportePike>(self, self->sprite->x, self->sprite->y, a);
                return true;
            });
            break;
        case MobState::Aggro: {
            speed = C.aggroSpeed;
            attackDelay = shells::num(W, "reload");
            if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x);
            play(rt::String("close"), once(1.5, [self] {
                Sprite::PlayOptions o;
                o.speed = 3;
                self->play(rt::String("run"), o);
            }));
            break;
        }
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void Cloporte::updateState(double dt) {
    Entity* h = heroEntity(*this);
    switch (state) {
        case MobState::Stand:
            if (cameraDist() < C.aggroDist) {
                if (h) orientTo(h->sprite->x);
                set_state(MobState::Patrol);
            }
            break;
        case MobState::Patrol:
            updatePos(dt);
            if (!canWalk(1)) {
                targetRotation += M_PI;
                return;
            }
            if (cameraDist() > 20)
                set_state(MobState::Stand);
            else if (h && intoScreen() && attackDelay <= 0 && std::abs(h->sprite->x - sprite->x) < 6)
                set_state(MobState::Attack);
            break;
        case MobState::Aggro: {
            if (!canWalk(1)) targetRotation += M_PI;
            rt::String cur = sprite->get_currentAnim();
            // It stays in place while it closes; movement begins with "run".
            if (cur == rt::String("close")) return;
            updatePos(dt);
            if ((cur == rt::String("run") && h && std::abs(h->sprite->y - sprite->y) > 5) || heroFlying(*this)) {
                Cloporte* self = this;
                play(rt::String("open"), once(1.2, [self] { self->set_state(MobState::Patrol); }));
            }
            // Slows down by 5 percent per unit of dt while opening; the power makes one step of dt
            // 2 equal two steps of dt 1. Patrol restores the normal speed.
            if (sprite->get_currentAnim() == rt::String("open")) speed *= std::pow(0.95, dt);
            break;
        }
        default: break;
    }
}

void Cloporte::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    Mob::hurt(attacker, weapon, extra);
    if (state == MobState::Stand || isRemoved()) return;
    // Pushes away from the attacker: one on the right gives -1. Without an attacker the push goes
    // right.
    double s = attacker && sprite->x < attacker->sprite->x ? -1 : 1;
    // The speed lives in a shared cell so that its decay carries over from one run of the callback
    // to the next.
    auto v = ent::makeCell(0.02);
    Cloporte* self = this;
    // The push is not scaled by the step: about 0.1 tiles over seven steps at 60 a second.
    event->waitUntil([self, s, v](double dt) {
        if (v->value < 0.01) return true;
        self->move(s * v->value, 0);
        v->value *= std::pow(0.9, dt);
        return false;
    });
}

void Cloporte::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    // Mirrors the picture by the facing: 6 & 3 is 2, which gives 1, and 4 & 3 is 0, which gives
    // -1.
    sprite->set_scaleX((sprite->dir & 3) - 1);
    heroCollide();
}

}  // namespace ent::p::monsters
