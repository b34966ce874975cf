/*
 * Keeps a top-down fighter's facing and turns it into a rotation. Movement, a target or a
 * direction code sets `targetRotation`, and `update` then brings the real rotation there, at once
 * in the 2D eras and gradually in `Futur`. Direction codes pack x + 1 in the low two bits and y +
 * 1 above them, which the angle conversion relies on.
 */
#include "ent/z/Fighter.h"

#include <cmath>

#include "rt/Reflect.h"

namespace ent::z {

QV_REFLECT(ent::z::Fighter, "ent.z.Fighter") {
    b.field("attackDelay", &Fighter::attackDelay);
    b.field("moveLock", &Fighter::moveLock);
    b.field("speed", &Fighter::speed);
    b.field("rotationVar", &Fighter::rotationVar);
    b.field("rotationSpeed", &Fighter::rotationSpeed);
    b.field("weapons", &Fighter::weapons);
    b.method("setDir", &Fighter::setDir);
    b.method("updateDir", &Fighter::updateDir);
}

void Fighter::construct(const EntityKind& k, double x, double y) {
    // Before the base constructor, whose virtual calls may already read them.
    attackDelay = 0;
    moveLock = false;
    speed = 0.05;
    rotationVar = 0.3;
    rotationSpeed = 1.0;
    FighterBase::construct(k, x, y);
    weapons = rt::create<rt::Array>();
}

// Code 6 unpacks to (1, 0) and gives 0, to the right; code 9 unpacks to (0, 1) and gives pi/2,
// downwards.
double Fighter::angleOfDir(int32_t d) { return std::atan2(double((d >> 2) - 1), double((d & 3) - 1)); }

// For example 3.5 pi becomes 1.5 pi after `fmod`, then -0.5 pi.
double Fighter::wrapAngle(double a) {
    a = std::fmod(a, 2 * M_PI);
    if (a > M_PI) a -= 2 * M_PI;
    if (a <= -M_PI) a += 2 * M_PI;
    return a;
}

int32_t Fighter::dirForMove(int32_t c, double dx, double dy) {
    if (dx == 0 && dy != 0) return dy < 0 ? 1 : 9;
    if (dx != 0 && dy == 0) return dx < 0 ? 4 : 6;
    // Both zero or a diagonal: keep the facing unless the diagonal reverses it.
    if (c == 1 && dy > 0) return 9;
    if (c == 4 && dx > 0) return 6;
    if (c == 6 && dx < 0) return 4;
    if (c == 9 && dy < 0) return 1;
    return c;
}

void Fighter::updateDir(double dx, double dy) {
    int32_t d = dirForMove(sprite->dir, dx, dy);
    sprite->set_dir(d);
    // Standing still leaves the target angle alone, so a facing set by `orientTo` survives.
    if (dx != 0 || dy != 0) targetRotation = angleOfDir(d);
}

void Fighter::orientTo(Entity* target, std::optional<double> x, std::optional<double> y) {
    if (target) {
        targetRotation = getAngTo(target);
        return;
    }
    if (!x || !y) return;
    targetRotation = getAngTo(nullptr, x, y);
}

void Fighter::setDir(int32_t d) {
    targetRotation = angleOfDir(d);
    set_rotation(targetRotation);
}

void Fighter::update(double dt) {
    if (era() != RestrictTime::Futur) {
        set_rotation(targetRotation);
    } else {
        double cur = get_rotation(), tgt = targetRotation;
        double d = wrapAngle(cur - tgt), f = wrapAngle(tgt - cur);
        // The step grows with the remaining angle: with `rotationVar` 0.3, half a turn moves 0.175
        // radians per frame unit, and the last bit 0.025. An angle smaller than the step snaps to
        // the target instead of swinging around it.
        double step = (rotationVar * std::abs(d) / M_PI + 0.05) * 0.5 * dt;
        if (-step < f && f < step)
            set_rotation(tgt);
        else
            set_rotation(f >= 0 ? cur + step : cur - step);
    }
    FighterBase::update(dt);
}

}  // namespace ent::z
