// The plain projectiles of the shoot-em-up: the hero's shot (`HeroWeapon`, up the screen, hurting
// every fighter but the hero), the monsters' bullet (`SmallBullet`, hurting the hero only, with a
// pulsing colour) and the Vovuz's death-ring bullet (`BulletVovuz`, hurting everyone).
#pragma once

#include <functional>

#include "ent/FighterBase.h"
#include "ent/s/Projectile.h"

namespace h3d::shader {
class ColorMatrix;
}
namespace map {
class ShootLevel3d;
}

namespace ent::s::projectiles {

class HeroWeapon : public Projectile {
    QV_CLASS(HeroWeapon, Projectile)
public:
    double cpt = 0, a = 0;
    double dmgCoeff = 1;

    void construct(Entity* owner, double x, double y, double angle = 0, double dmgCoeff = 1);
    void update(double dt) override;
};

class SmallBullet : public Projectile {
    QV_CLASS(SmallBullet, Projectile)
public:
    double cpt = 0, ang = 0;
    map::ShootLevel3d* level = nullptr;  // the level it was fired in (it ends with it)
    rt::Ref<h3d::shader::ColorMatrix> cm;

    SmallBullet();
    ~SmallBullet() override;
    void construct(Entity* owner, int32_t variant, double x, double y, double heading, double speed);
    void damageFactor(double f);
    void update(double dt) override;
};

class BulletVovuz : public Projectile {
    QV_CLASS(BulletVovuz, Projectile)
public:
    double ang = 0;

    void construct(Entity* owner, double x, double y, double heading, double speed);
    void update(double dt) override;
};

// Hits every fighter of the game's list (but the hero unless `hero`) that the shot meets, each
// through `hurt(...)`; a hit that took no life ends the shot with `shieldFx`. Whether any was hit.
bool hitFighters(Projectile& p, bool hero, const std::function<void(FighterBase&)>& hurt);

}  // namespace ent::s::projectiles
