/*
 * Holds what the shooter's craft and monsters share: starting values, smooth turning and the
 * weapon record. Each update takes one turning step towards the target rotation, which subclasses
 * set, before the base update runs. The turn relies on the reduced angle difference to take the
 * shorter way round.
 */
#include "ent/s/Fighter.h"

#include <cmath>
#include <numbers>

#include "ent/s/Projectile.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::Fighter, "ent.s.Fighter") {
    b.field("attackDelay", &ent::s::Fighter::attackDelay);
    b.field("moveLock", &ent::s::Fighter::moveLock);
    b.field("speed", &ent::s::Fighter::speed);
}

namespace ent::s {

void Fighter::construct(const EntityKind& k, double x, double y) {
    attackDelay = 0;
    moveLock = false;
    speed = 0.05;
    rotationVar = 0.3, rotationSpeed = 1.0;
    FighterBase::construct(k, x, y);
    weapons.clear();
    doRecal = false;
}

double Fighter::angleDiff(double a, double b) {
    constexpr double PI = std::numbers::pi;
    // fmod leaves a value strictly within a full turn either way, so one correction is enough; -pi
    // becomes pi.
    double d = std::fmod(a - b, 2 * PI);
    if (d > PI) d -= 2 * PI;
    if (d <= -PI) d += 2 * PI;
    return d;
}

double Fighter::turn(double r, double t, double rs, double rv, double dt) {
    double d = angleDiff(r, t);
    // The step shrinks with the gap: with rs 1, rv 0.3 and dt 1 it is 0.35 at pi and nears 0.05.
    // Snapping to t within one step prevents swinging around it.
    double step = rs * (rv * std::abs(d) / std::numbers::pi + 0.05) * dt;
    double g = angleDiff(t, r);
    if (-step < g && g < step) return t;
    return g < 0 ? r - step : r + step;
}

void Fighter::update(double dt) {
    double r = get_rotation();
    if (r != targetRotation) set_rotation(turn(r, targetRotation, rotationSpeed, rotationVar, dt));
    FighterBase::update(dt);
}

rt::Ref<rt::Anon> Fighter::weaponRecord(WeaponKind k, WeaponKind only) {
    // Indexed by the enum's value, so the order must follow WeaponKind.
    static const char* const NAMES[] = {"WDefault", "WSword",   "WSwordLimit", "WSwordRunner", "WShield",
                                        "WWeapon1", "WWeapon2", "WBullet01",   "WHero"};
    if (k != only)
        rt::throwError(rt::Value(rt::String("TODO: set weapon ") + rt::String(NAMES[int(k)])));
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("range"), rt::Value(0));
    w->set(rt::String("arc"), rt::Value(0));
    w->set(rt::String("reload"), rt::Value(k == WeaponKind::WHero ? 8 : 0));
    w->set(rt::String("pushback"), rt::Value(0));
    w->set(rt::String("lateness"), rt::Value(0));
    w->set(rt::String("rootTime"), rt::Value(0));
    return w;
}

void Fighter::releaseCallbacks() {
    FighterBase::releaseCallbacks();
    weapons.clear();
}

}  // namespace ent::s
