// The platform totem: it hides in the ground, rises with a spray of dust when the hero comes near,
// fires rock bullets while up (never straight up or down), carries a hero who lands on its top and
// sinks again when the hero goes away; fully sunk, nothing hurts it.
#pragma once

#include <memory>
#include <vector>

#include "ent/p/Mob.h"

namespace h2d {
class Bitmap;
}

namespace ent::p::monsters {

class Totem : public Mob {
    QV_CLASS(Totem, Mob)
public:
    struct Dust {
        rt::Ref<h2d::Bitmap> pix;
        double vx = 0, vy = 0;  // pixels a step
        int32_t bounce = 0;
    };
    double refY = 0;  // y when fully up
    double oy = 0;    // how deep it sinks below refY
    std::vector<std::shared_ptr<Dust>> pixes;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateZ(double) override {}
    void initC() override;
    bool canAttack(double dist) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    // The shake and the dust of a rise or a sink.
    void upFx();

private:
    void ease(double to);
};

}  // namespace ent::p::monsters
