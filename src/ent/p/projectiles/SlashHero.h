// The platform hero's sword wave (`ent.p.projectiles.SlashHero`): a crescent that leaves the hero
// in its facing direction, hurts the fighters it meets, is stopped by those that block it on
// screen, triggers interactive objects once, and fades after a short distance. In 3D it glows and
// shows itself only after 0.05 s, once it has left the hero's blade.
#pragma once

#include <vector>

#include "ent/p/Projectile.h"
#include "h3d/scene/Light.h"

namespace ent::p::projectiles {

class SlashHero : public Projectile {
    QV_CLASS(SlashHero, Projectile)
public:
    double dx = 0;
    double cpt = 0;  // age; grows by 1.5 a step
    int32_t rot = 6;
    bool impact = false;
    double sp = 0.5;
    bool underwater = false;
    std::vector<rt::Ref<Entity>> hitted;
    rt::Ref<h3d::scene::PointLight> light;  // its blue glow in the 3D levels
    static inline int32_t live = 0;  // waves alive (tests count them)

    void construct(Entity* owner, double x, double y);
    ~SlashHero() override;
    void update(double dt) override;
    void shieldFx();
};

}  // namespace ent::p::projectiles
