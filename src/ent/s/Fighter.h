// The fighter base of the shoot-em-up (`ent.s.Fighter`): the flying hero and every shooter
// monster share its attack delay, its input lock, its speed, its turning towards the target
// rotation and the list of the projectiles it fired.
#pragma once

#include <vector>

#include "ent/FighterBase.h"
#include "ent/s/Projectile.h"

namespace ent::s {

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    double attackDelay = 0;  // frames; counts down
    bool moveLock = false;
    double speed = 0.05;
    double rotationVar = 0.3, rotationSpeed = 1.0;
    std::vector<rt::Ref<Projectile>> weapons;

    void construct(const EntityKind& kind, double x, double y);
    void update(double dt) override;

    // The weapon record of `k` (WHero: 8 frames between shots; WBullet01: the monsters', whose
    // reload each class sets); a kind other than `only` fails with "TODO: set weapon <kind>".
    static rt::Ref<rt::Anon> weaponRecord(WeaponKind k, WeaponKind only);
    // a - b reduced into (-pi, pi].
    static double angleDiff(double a, double b);
    // One turning step from r towards t (radians).
    static double turn(double r, double t, double rotationSpeed, double rotationVar, double dt);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::s
