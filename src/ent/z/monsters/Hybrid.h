// The final boss (`ent.z.monsters.Hybrid`, "ZHybrid"): he floats in the middle of the room behind
// an energy field spanned by three crystal pillars circling him. With the field up every blow is
// ignored and a hero inside the pillars' triangle is hurt and thrown out across the nearest edge;
// with every pillar broken the field drops, he can be hurt, and 2 s later he relights them. His
// death darkens the pillars, flashes the room, beams him out, collapses the room and, about 10.5 s
// after the blow, moves the game to the level "PFinalBoss" with the hero's life kept.
#pragma once

#include <vector>

#include "ent/z/Mob.h"
#include "ent/z/objects/Crystal.h"
#include "h3d/parts/Particles.h"
#include "hxd/snd/Channel.h"

namespace ent::z::monsters {

// A beam particle between two pillars: its progress `k` from c1 to c2.
struct HPart {
    h3d::parts::Particle* p = nullptr;  // none without a 3D scene
    double k = 0;
    rt::Ref<Entity> c1, c2;
    double sp = 0;    // progress per step
    double size = 0;  // the size it returns to while the field is up
};

class Hybrid : public Mob {
    QV_CLASS(Hybrid, Mob)
public:
    std::vector<rt::Ref<objects::Crystal>> crystals;
    rt::Ref<Entity> field;  // the field model
    double ang = 0, ray = 0;
    bool breakable = false;
    double aspeed = 0.034;
    rt::Ref<hxd::snd::Channel> chanCrystal;
    rt::Ref<h3d::parts::Particles> P;
    std::vector<HPart> parts;
    int32_t pi = 0;
    double ddt = 0;
    int32_t repulses = 0;  // hero pushes out of the field, for tests
    rt::Ref<Entity> rayModel_;  // the ray of the death, from 1 s to the collapse

    void construct(const rt::String& kind, const rt::Value& value, double x, double y);

    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void set_state(const MobState& s) override;
    void updateState(double) override {}

    void updateParts(double dt);
    void repulse();
    void bright();
    void tp();

    // The side of (hx, hy) to the edge a→b: negative on the inner side of a pillar triangle.
    static double side(double ax, double ay, double bx, double by, double hx, double hy);
    // Inside the triangle: all three side tests strictly negative.
    static bool inside(const double xs[3], const double ys[3], double hx, double hy);
    // The push direction for a hero inside: from the nearest pillar n1 towards the second n2,
    // turned a quarter outwards (−π/2 when n2 follows n1 in the ring, +π/2 otherwise).
    static double pushAngle(double x1, double y1, double x2, double y2, int32_t i1, int32_t i2);

private:
    void initCrystals();
    void levitate(rt::Callback<void()> onEnd);
    void restoreField();
    void rayAndLift();
    void collapse();
    void lastFlash();
    void hum(bool on);
    bool fieldReady() const { return crystals.size() >= 3; }
};

}  // namespace ent::z::monsters
