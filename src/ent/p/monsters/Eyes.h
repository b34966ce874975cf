// The platform eyes: the eye blob that walks up to the hero where the ground goes on and slams,
// hittable only in the eye above its body, and the big eye drawn behind the level whose iris
// follows the hero and which winks now and then.
#pragma once

#include "ent/p/Mob.h"

namespace h2d {
class Anim;
class Bitmap;
}  // namespace h2d

namespace ent::p::monsters {

class EyeBlob : public Mob {
    QV_CLASS(EyeBlob, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void set_wkind(WeaponKind k);
    void updateAggro(double dt);
};

class BigEye : public Mob {
    QV_CLASS(BigEye, Mob)
public:
    rt::Ref<h2d::Bitmap> iris;
    rt::Ref<h2d::Anim> eyelid;
    double ox = 0, oy = 0;  // the iris's rest, pixels
    double time = 0;        // steps before the next glance
    int32_t max = 0;        // tracking range: 10, or 20 while it follows the hero

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void add() override;
    void remove() override;
    void updateZ(double) override {}
    void wink();
    // Puts the iris at the angle, at the fraction r of its reach, in half pixels.
    void look(double a, double r);
};

}  // namespace ent::p::monsters
