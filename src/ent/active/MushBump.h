// The mushroom bumpers of the platform levels: `MushBump` (kind "MushBump") throws the platform
// hero upwards when it lands on it; `MushBumpFly` (kind "MushBumpFly") floats up and down on a
// sine path, dips when landed on and throws the hero likewise, with a burst of green light. Both
// glow in 3D levels and throw up the platform rocks (and the plain bumper the blue shells) that
// touch them.
#pragma once

#include <vector>

#include "ent/active/Active.h"

namespace h3d::scene {
class PointLight;
}
namespace ent::p::objects {
class Rock;
}

namespace ent::active {

class MushBump : public Active {
    QV_CLASS(MushBump, Active)
public:
    bool bumping = false;  // a bounce is running; no new one starts meanwhile
    rt::Ref<h3d::scene::PointLight> light;

    MushBump();
    ~MushBump() override;
    void construct(const rt::String& id, double x, double y);
    void update(double dt) override;

    // The hero test of both bumpers: alive, the bumper idle, the hero on the ground, not jumping
    // and touching it.
    bool heroLands();
    // The glow light of a bumper in a 3D level (none in 2D).
    static rt::Ref<h3d::scene::PointLight> glow(Active& a, double r, double g, double b);
};

class MushBumpFly : public Active {
    QV_CLASS(MushBumpFly, Active)
public:
    bool bumping = false;
    double cpt = 0;       // phase of the drift
    double speed = 0.02;  // phase per sixtieth
    double dist = 0;      // drift amplitude in tiles
    double oy = 0;        // the y it was built at
    double dy = 0;        // phase of the landing dip, 0 at rest
    bool stopMove = false;
    std::vector<rt::Ref<p::objects::Rock>> rocks;  // the level's rocks, gathered at the first look
    bool rocksFound = false;
    rt::Ref<h3d::scene::PointLight> light;

    MushBumpFly();
    ~MushBumpFly() override;
    // value: {d: drift amplitude, t: start phase in turns}, or null.
    void construct(const rt::Value& value, const rt::String& id, double x, double y);
    void update(double dt) override;
};

}  // namespace ent::active
