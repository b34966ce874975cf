/*
 * Drives the jelly creatures through the state machine of `Mob`: `set_state` does what entering a
 * state needs, `updateState` decides when to leave it, and longer effects run as callbacks given
 * to `event->waitUntil`. Entering `Start` launches a slide, which itself switches to `Stand`; a
 * `Slime` then passes between `Stand` and `Patrol`. A dying `Slime` creates its `TinySlime`
 * children and launches each through `setStart`. `Slime2` adds a fury made of two countdowns and a
 * colour value, which callbacks raise and lower while `updateState` copies it to the sprite.
 */
#include "ent/z/monsters/Slime.h"

#include <cmath>

#include "game/Game.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

namespace slime_impl {
namespace {

double eraSpeed(RestrictTime era, double past, double present, double futur) {
    return era == RestrictTime::Past ? past : era == RestrictTime::Present ? present : futur;
}

// A slide along the angle `ang()` reads at each update, from a speed that decays by 0.85 per frame
// unit; it ends (in `Stand`) below `floor` or at the first blocked step.
template <class T, class Angle>
void slide(T* m, double floor, Angle ang) {
    // The speed lives in a cell because the callback changes it from one update to the next. With
    // a walking speed of 0.02 it starts near 0.12; at dt 1 and a floor of 0.05, six decays bring
    // it to about 0.045 and the next update ends the slide.
    auto v = makeCell<double>(Slime::slideSpeed(m->C.speed));
    rt::Ref<T> self(m);
    m->event->waitUntil([self, v, floor, ang](double dt) {
        // Read afresh each time, so a slide begun in `construct` follows an angle that `setStart`
        // gives later.
        double a = ang(*self);
        if (v->value >= floor && self->move(v->value * std::cos(a) * dt, v->value * std::sin(a) * dt)) {
            v->value *= std::pow(0.85, dt);
            return false;
        }
        self->set_state(MobState::Stand);
        return true;
    });
}

// The rotation kept apart from the base's update, and a 3D model that always faces the camera.
template <class T>
void keepRotation(T* m, double dt) {
    // `oldRot` holds the real heading between updates, since a 3D model is left at rotation 0. It
    // must be put back before the base's update, which would otherwise start from 0, and saved
    // again before the model is reset.
    m->set_rotation(m->oldRot);
    m->Mob::update(dt);
    m->oldRot = m->get_rotation();
    if (m->is3D) m->set_rotation(0);
}

}  // namespace
}  // namespace slime_impl

QV_REFLECT(ent::z::monsters::Slime, "ent.z.monsters.Slime") {
    b.field("spawnRot", &Slime::spawnRot);
    b.field("oldRot", &Slime::oldRot);
    b.method("setStart", &Slime::setStart);
}

QV_REFLECT(ent::z::monsters::Slime2, "ent.z.monsters.Slime2") {
    b.field("sleep", &Slime2::sleep);
    b.field("aggroTime", &Slime2::aggroTime);
    b.field("furyColor", &Slime2::furyColor);
}

QV_REFLECT(ent::z::monsters::TinySlime, "ent.z.monsters.TinySlime") {
    b.field("ang", &TinySlime::ang);
    b.field("oldRot", &TinySlime::oldRot);
    b.method("setStart", &TinySlime::setStart);
}

double Slime::slideSpeed(double walk) { return 6 * walk + hxd::Math::srand(0.02); }

void Slime::construct(const rt::String& k, double x, double y) {
    spawnRot = oldRot = 0;
    Mob::construct(k, x, y);
    RestrictTime e = era();
    if (e == RestrictTime::Futur) {
        initBounds(0.8, 0.8, 0.8, 0.8, true);
    } else {
        setBoxes(-0.25, -0.4, 0.25, 0, -0.4, -0.5, 0.4, 0);
    }
    if (e == RestrictTime::Present) sprite->setShadow(10, 5);
    if (is3D) sprite->set_blendMode(Sprite::BlendMode::AlphaLight);
}

void Slime::initC() {
    Mob::initC();
    C.speed = slime_impl::eraSpeed(era(), 0.015, 0.02, 0.03);
    C.aggroSpeed = C.speed;
    speed = C.speed;
}

void Slime::setStart(double angle) {
    targetRotation = angle;
    set_rotation(angle);
    // Needed along with `set_rotation`: the next update restores `oldRot` first and would undo the
    // new heading.
    oldRot = angle;
    spawnRot = angle;
    set_state(MobState::Start);
}

void Slime::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Start:
            slime_impl::slide(this, 0.05, [](Slime& m) { return m.spawnRot; });
            state = s;
            return;
        case MobState::Stand:
            // Entering `Stand` again must not restart the animation. `Start` and `Stand` store the
            // state themselves, as they bypass `Mob::set_state`.
            if (s.same(state)) return;
            play(rt::String(is3D ? "stand" : "move"));
            state = s;
            return;
        default: Mob::set_state(s);
    }
}

// `Start` has no case here because the slide's own callback ends it.
void Slime::updateState(double dt) {
    switch (state.kind) {
        case MobState::Patrol:
            updatePos(dt);
            if (patrolTime < 0) set_state(MobState::Stand);
            break;
        case MobState::Stand:
            if (chance(0.01)) set_state(MobState::Patrol);
            break;
        default: break;
    }
}

void Slime::update(double dt) {
    double ground = game && game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0;
    // The automatic collision with the hero holds only while the slime is less than 0.5 above the
    // ground: at height 1.4 over ground 1 it is on, at 1.5 it is off. Without a level the ground
    // counts as 0.
    autoHeroCollide = sprite->get_z() - ground < 0.5;
    slime_impl::keepRotation(this, dt);
}

void Slime::die() {
    // A call made once `diedPlayed` is set makes no second batch of tiny slimes.
    if (diedPlayed) return;
    Mob::die();
    spawn();
}

void Slime::spawn() {
    double a = hxd::Math::random() * 2 * M_PI;
    for (int i = 0; i < 3; i++) {
        auto m = Mob::create(rt::String("ZTinySlime"), sprite->x, sprite->y);
        if (auto t = rt::Ref<TinySlime>(dynamic_cast<TinySlime*>(m.get()))) t->setStart(a);
        // A third of a turn is about 120 degrees and the deviation up to 46 either way, so
        // neighbours in this sequence leave 74 to 166 degrees apart.
        a += 2 * M_PI / 3 + hxd::Math::srand(0.8);
    }
}

// ---- the angry slime

void Slime2::construct(const rt::String& k, double x, double y) {
    sleep = aggroTime = furyColor = 0;
    Slime::construct(k, x, y);
    C.aggroDist = 10;
    // Replaces the equal speeds of `Slime::initC`: a walk of 0.02 gives a chase of 0.04.
    C.aggroSpeed = 2 * C.speed;
    set_wkind(WeaponKind::WDefault);
}

void Slime2::set_wkind(WeaponKind k) {
    W = weapon();
    wkind = k;
}

void Slime2::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    if (state.kind == MobState::Aggro) return;
    rt::Ref<Slime2> self(this);
    hurtThen(attacker, w, [self] { self->set_state(MobState::Aggro); });
}

void Slime2::set_state(const MobState& s) {
    if (s.same(state)) return;
    if (s.kind == MobState::Aggro || s.kind == MobState::Dead) {
        // Stored before the alarm goes out, because each slime woken below raises its own alarm at
        // once and must find this one already in `Aggro` to pass over it. The alarm therefore
        // spreads in a chain: with slimes at 0, 10 and 20 on a line, the first wakes the second,
        // which wakes the third although it is 20 from the first.
        if (s.kind == MobState::Aggro) state = s;
        if (game) {
            auto fighters = game->fighters;  // the alarm may change the list
            for (auto& f : fighters) {
                if (f.get() == this || !(f->kind == kind)) continue;
                auto* other = dynamic_cast<Slime2*>(f.get());
                if (!other || other->state.kind == MobState::Dead || other->state.kind == MobState::Aggro) continue;
                if (getDistTo(other) < ALERT_RADIUS) other->set_state(MobState::Aggro);
            }
        }
        // The fury lasts 80 to 130 time units, but the chase waits until `sleep` has run out,
        // about as long as the colour takes to climb from 0 to 2 at 0.1 per unit.
        aggroTime = 80 + 50 * hxd::Math::random();
        sleep = 20;
        rt::Ref<Slime2> self(this);
        event->waitUntil([self](double dt) {
            self->furyColor += 0.1 * dt;
            return self->furyColor > 2;
        });
        if (s.kind == MobState::Aggro) return;
    }
    Slime::set_state(s);
}

void Slime2::updateState(double dt) {
    // Done before the state test, since the colour must keep fading after the slime has gone back
    // to `Patrol`. The vector is created at the first positive value and then reused; its x is the
    // red channel.
    auto add = sprite->get_colorAdd();
    if (!add && furyColor > 0)
        sprite->set_colorAdd(rt::create<h3d::Vector>(furyColor, 0, 0, 0));
    else if (add)
        add->x = furyColor;
    if (state.kind != MobState::Aggro) return Slime::updateState(dt);
    sleep -= dt;
    aggroTime -= dt;
    if (aggroTime >= 0 && canSeeHero(C.aggroDist)) {
        if (sleep < 0) updateAggro(dt);
        return;
    }
    // Reached when the time is up or the hero is out of sight, even during `sleep`. The slime
    // turns to the hero, lets the red fade by 0.1 per unit and patrols again.
    if (game && game->hero) orientTo(game->hero.get());
    rt::Ref<Slime2> self(this);
    event->waitUntil([self](double dt) {
        self->furyColor -= 0.1 * dt;
        return self->furyColor <= 0;
    });
    set_state(MobState::Patrol);
}

// ---- the tiny slime

void TinySlime::construct(const rt::String& k, double x, double y) {
    ang = oldRot = 0;
    Mob::construct(k, x, y);
    RestrictTime e = era();
    if (e == RestrictTime::Futur)
        initBounds(0.8, 0.8, 0.8, 0.8, false);
    else
        setBoxes(-0.2, -0.5, 0.2, -0.1, -0.25, -0.6, 0.25, -0.1);
    mass = 0.5;
    set_state(MobState::Start);
    // `update` tests the contact itself and calls `repell` on the hero.
    autoHeroCollide = false;
    if (e == RestrictTime::Present) {
        sprite->set_shadowY(-3);
        sprite->setShadow(3, 3);
    }
    if (is3D) {
        sprite->setScale(0.4);
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
    }
}

void TinySlime::initC() {
    Mob::initC();
    C.speed = slime_impl::eraSpeed(era(), 0.01, 0.013, 0.015);
    C.aggroSpeed = C.speed;
    speed = C.speed;
}

void TinySlime::setStart(double angle) {
    ang = angle;
    set_state(MobState::Start);
}

bool TinySlime::canBeHit() { return state.kind != MobState::Start && Mob::canBeHit(); }

void TinySlime::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Start:
            slime_impl::slide(this, 0.01, [](TinySlime& m) { return m.ang; });
            state = s;
            return;
        case MobState::Stand:
            if (s.same(state)) return;
            play(rt::String("move"));
            state = s;
            return;
        case MobState::Hurt:
            // A blow that leaves no life goes straight to `Dead` instead of through `Hurt`.
            if (life == 0) return Mob::set_state(MobState::Dead);
            return Mob::set_state(s);
        default: Mob::set_state(s);
    }
}

void TinySlime::updateState(double dt) {
    if (state.kind == MobState::Patrol)
        updatePos(dt);
    else if (state.kind == MobState::Stand && chance(0.05))
        set_state(MobState::Patrol);
}

void TinySlime::update(double dt) {
    slime_impl::keepRotation(this, dt);
    // Tested after the base's update, which may have removed the slime.
    if (isRemoved() || !game || !game->hero) return;
    if (game->hero->collide(this)) game->hero->repell(this);
}

}  // namespace ent::z::monsters
