// Deza's shakram (`ent.l.projectiles.Shakram`): thrown at a robot, it strikes the first robot it
// touches (or misses in the dark), flies back to her, and its return ends her action.
#pragma once

#include <vector>

#include "ent/l/Projectile.h"

namespace ent::l {
class Fighter;
}

namespace ent::l::projectiles {

class Shakram : public Projectile {
    QV_CLASS(Shakram, Projectile)
public:
    double cpt = 0, ang = 0;
    std::vector<Fighter*> hitted;
    rt::Ref<Fighter> target;
    bool retour = false;

    void construct(const rt::Ref<Fighter>& owner, const rt::Ref<Fighter>& target);
    void update(double dt) override;
    void waitRetour();
};

}  // namespace ent::l::projectiles
