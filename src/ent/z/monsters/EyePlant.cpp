/*
 * Runs two creatures from their state steps. The eye plant counts down while the hero is in range,
 * plays its attack and passes the volley's number to a delayed call that creates the bolts. The
 * fish picks one of two modes by the water level: gliding, with its height set by setZ, or
 * jumping, with its height worked out in updateState. Both count dt in frames, 60 to the second.
 */
#include "ent/z/monsters/EyePlant.h"

#include <cmath>

#include "ent/z/monsters/Spirits.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::EyePlant, "ent.z.monsters.EyePlant") {
    b.field("fire", &EyePlant::fire);
    b.field("firePattern", &EyePlant::firePattern);
    b.field("fireDist", &EyePlant::fireDist);
}
QV_REFLECT(ent::z::monsters::JumpingFish, "ent.z.monsters.JumpingFish") {
    b.field("time", &JumpingFish::time);
    b.field("angle", &JumpingFish::angle);
    b.field("vz", &JumpingFish::vz);
    b.field("delayFxJump", &JumpingFish::delayFxJump);
}

// ---- the eye plant

void EyePlant::construct(const rt::String& k, double x, double y) {
    fire = 1;
    firePattern = 0;
    fireDist = 6;
    Mob::construct(k, x, y);
    mass = 10000;
    initBounds(0.8, 0.6, 0.8, 0.6);
    for (auto* b : {collideBounds.get(), hitBounds.get()}) {
        b->yMin -= 0.1;
        b->yMax -= 0.1;
    }
    set_isCollide(true);
    Sprite::PlayOptions o;
    o.loop = false;
    play(rt::String("move"), o);
    // A plant in a zone begins asleep and, once woken, sees the hero from 50 units instead of 6.
    // This follows play(), because sleep freezes the animation just started.
    if (inZone(game, x, y)) {
        set_state(MobState::Sleep);
        fireDist = 50;
    }
}

bool EyePlant::canBeHit() { return state.kind != MobState::Sleep && Mob::canBeHit(); }

void EyePlant::set_state(const MobState& s) {
    Mob::set_state(s);
    if (s.kind == MobState::Sleep) {
        sprite->set_currentFrame(0);
        sprite->set_currentSpeed(0);
    } else if (s.kind == MobState::Start) {
        // Start is only a signal: it becomes Stand at once, the one state in which updateState
        // fires.
        state = MobState(MobState::Stand);
        sprite->set_currentSpeed(1);
    }
}

// n = 0 gives 0, 90, 180 and 270 degrees for k = 0 to 3; n = 1 gives 45, 135, 225 and 315.
double EyePlant::volleyAngle(int32_t n, int32_t k) { return (k + (n % 2 == 0 ? 0.0 : 0.5)) * M_PI / 2; }

void EyePlant::volley(int32_t n) {
    sound(this, "sfxBank/mobs/fire.ogg");
    bool ordinary = kindKey() == rt::String("ZEyePlant");
    for (int32_t k = 0; k < 4; k++)
        rt::create<projectiles::EyeBolt>(rt::Ref<Entity>(this), ordinary, sprite->x, sprite->y - 0.5, volleyAngle(n, k));
}

void EyePlant::updateState(double dt) {
    if (state.kind != MobState::Stand) return;
    // Out of range the countdown pauses and is not reset.
    if (game && game->hero && getDistTo(game->hero.get()) < fireDist) fire -= dt / 60;
    if (fire >= 0) return;
    rt::Ref<EyePlant> self(this);
    Sprite::PlayOptions o;
    o.speed = 1.2;
    o.loop = false;
    o.onEnd = [self] {
        Sprite::PlayOptions m;
        m.loop = false;
        self->play(rt::String("move"), m);
    };
    play(rt::String("attack"), o);
    int32_t n = firePattern++;
    // Added, not set, so that the overshoot below zero is kept. Volley 0 is followed by 2 seconds,
    // volleys 1 to 3 by 1 second, and the round repeats.
    fire += n % 4 == 0 ? 2 : 1;
    event->wait(0.3, [self, n] { self->volley(n); });
}

// ---- the jumping fish

void JumpingFish::construct(const rt::String& k, double x, double y) {
    delayFxJump = 0;
    // A random phase, so that fish do not bob in step.
    time = 7 * hxd::Math::random();
    Mob::construct(k, x, y);
    set_state(MobState::Patrol);
    initBounds(0.6, 0.6, 0.8, 0.8, true);
    heroHitBounds = collideBounds;
}

double JumpingFish::waterLevel() const {
    auto* l = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    return l ? l->getWaterLevel() : 0.0;
}

void JumpingFish::setZ() {
    // During a jump updateState owns the height; pinning it to the surface here would cancel the
    // jump.
    if (state.kind == MobState::Stand) return;
    Mob::setZ();
    double w = waterLevel();
    if (w < 0.5 && state.kind == MobState::Patrol) set_state(MobState::Stand);
    double g = game && game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0.0;
    sprite->set_z(g + w - 0.15 + 0.1 * std::sin(time) * std::cos(time / 2));
}

void JumpingFish::update(double dt) {
    Mob::update(dt);
    delayFxJump -= dt;
}

void JumpingFish::set_state(const MobState& s) {
    switch (s.kind) {
        case MobState::Stand:
            // The way back to gliding: a jump that has died down asks for Stand again, and risen
            // water turns that into Patrol.
            if (waterLevel() > 0.5) return set_state(MobState::Patrol);
            angle = 2 * M_PI * hxd::Math::random();
            speed = 1;
            vz = 1 + 0.3 * hxd::Math::random();
            play(rt::String("jump"));
            if (intoScreen() && delayFxJump < 0) {
                sound(this, "sfxBank/mobs/jumpingfish_jump.wav");
                delayFxJump = 60;
            }
            break;
        case MobState::Patrol:
            speed = 0;
            targetRotation = 2 * M_PI * hxd::Math::random();
            rotationSpeed = 0.03;
            play(rt::String("stand"));
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void JumpingFish::updateState(double dt) {
    double b = 0.1 * dt;
    auto groundAt = [this] {
        return game && game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0.0;
    };
    if (state.kind == MobState::Patrol) {
        time += 0.03 * (game ? game->dt : 1.0);
        setZ();
        // setZ may just have switched the fish to Stand.
        if (state.kind == MobState::Patrol) {
            if (speed == 0) {
                if (chance(0.01)) speed = 1;
            } else {
                double x0 = sprite->x, y0 = sprite->y, z0 = sprite->get_z();
                double a = get_rotation();
                if (!move(b * speed * std::cos(a), b * speed * std::sin(a))) speed = 0;
                setZ();
                // An exact comparison works because `time`, and so the bobbing, is the same in
                // both setZ calls.
                if (sprite->get_z() != z0) {  // another water surface: back
                    sprite->set_x(x0);
                    sprite->set_y(y0);
                    sprite->set_z(z0);
                }
                speed *= std::pow(0.92, dt);
                // A glide from speed 1 fades out in about 83 frames, a blocked one at once; either
                // way the fish rests with a new heading.
                if (speed < 0.001) {
                    state = MobState(MobState::Start);
                    set_state(MobState::Patrol);
                }
            }
        }
    } else if (state.kind == MobState::Stand) {
        speed *= std::pow(0.95, dt);
        sprite->set_z(sprite->get_z() + vz * b);
        double g = groundAt();
        double x0 = sprite->x, y0 = sprite->y, z = sprite->get_z();
        sprite->set_x(x0 + b * speed * std::cos(angle));
        sprite->set_y(y0 + b * speed * std::sin(angle));
        // A step onto ground of another height is undone, so the fish flops on its own level.
        if (groundAt() != g) {
            sprite->set_x(x0);
            sprite->set_y(y0);
        }
        sprite->set_z(z);
        if (z < g + 0.1) {
            // The overshoot is mirrored above the floor: with g = 0, a z of 0.04 becomes 0.16.
            sprite->set_z(2 * (g + 0.1) - z);
            vz = -0.5 * vz;
            // A launch at 1 comes back at about 0.5, 0.25, then 0.125, which is under the limit
            // and starts a new jump.
            if (std::abs(vz) < 0.2) {
                state = MobState(MobState::Start);
                set_state(MobState::Stand);
            }
        } else {
            vz -= b;
        }
    }
    // A fish that has sunk out of the world dies.
    if (!isRemoved() && sprite->get_z() < DEATH_HEIGHT) die();
}

}  // namespace ent::z::monsters
