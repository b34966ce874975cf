// A character hands a power to the hero in the 3D levels (`ent.fx.GivePower`): a light glows at
// the giver, five bolts orbit it and flash one by one with a light each, and once the countdown
// of 160 steps has run out each bolt is captured as it passes the window strictly between 0.3π
// and 0.5π, spirals in around the target point while climbing to its stacking height (0, 0.25,
// ... in capture order), and collapses there with a flash. After the last one the completion
// runs once. Nothing holds the sequence but its callbacks on `Game.event`; the light updaters
// end with their light.
#pragma once

#include <vector>

#include "ent/Entity.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "hxd/snd/Channel.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;

namespace ent::fx {

class GivePower : public rt::Object {
    QV_CLASS(GivePower, rt::Object)
public:
    // A bolt: its particle, angular speed (radians a step), orbit radius and angle around the
    // centre (ox, oy) at height oz, the size it eases to, steps before it flashes, its phase
    // (0 orbit, 1 converge, 2 absorb), the climb above oz, steps left converging and its light.
    struct PPart : rt::Object {
        h3d::parts::Particle* p = nullptr;
        double sp = 0, ray = 0, ang = 0, ox = 0, oy = 0, oz = 0, size = 0, wait = 0, dz = 0, lt = 0;
        bool flashed = false;
        int32_t phase = 0;
        rt::Ref<h3d::scene::PointLight> light;
    };
    static constexpr double CAPTURE_MIN = 0.3, CAPTURE_MAX = 0.5;  // × π, both excluded

    Game* game = nullptr;
    rt::Ref<h3d::parts::Particles> P;
    std::vector<rt::Ref<PPart>> parts;
    rt::Ref<Entity> e;
    double tx = 0, ty = 0;
    std::vector<rt::Ref<h3d::scene::PointLight>> lights;
    rt::Ref<h3d::scene::PointLight> amblight;
    rt::Callback<void()> onEnd;
    double delay = 160;
    double stack = 0;  // the next captured bolt's climb
    std::vector<rt::Ref<PPart>> captured;  // in capture order
    rt::Ref<hxd::snd::Channel> chan;

    void construct(Entity* e, rt::Callback<void()> onEnd, double tx, double ty);
    rt::Ref<h3d::scene::PointLight> addAmbientLight();
    void addMobileLight(PPart& b);
    void setFx();
    void newBolt(double ang, double wait);
    void newFlash(h3d::parts::Particle* src, double size = 2.0);
    // One step of the bolts; true once the sequence has ended.
    bool step(double dt);
};

}  // namespace ent::fx
