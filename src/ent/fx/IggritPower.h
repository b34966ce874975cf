// The fire guardian's power sequence (`ent.fx.IggritPower`, 3D levels), started by the script
// action `a_getInvocFX` with construct(ally handle, guardian handle, onEnd): ten bolts come out
// of the guardian one above the other, each flies out to its own ring, flashes and spins up with
// a point light following it; the guardian pulses orange-red and fades out with a burst after
// about four seconds; each bolt is then captured when it passes the window strictly between 0.3π
// and 0.5π, spirals in on the ally while climbing to its stacking height (0.1, 0.3, ... above the
// ally, in capture order) and collapses with a flash. After the last one the lights go, the
// reception model plays and onEnd is called once. Nothing holds the object but its callbacks on
// `Game.event`; the light followers end with their light and the burst with its last particle.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
class Sprite;
namespace h3d::parts {
class Particle;
class Particles;
}  // namespace h3d::parts
namespace h3d::scene {
class PointLight;
}
namespace hxd::snd {
class Channel;
}
namespace logic {
class ScriptEntity;
}

namespace ent::fx {

class IggritPower : public rt::Object {
    QV_CLASS(IggritPower, rt::Object)
public:
    // A bolt: its particle, angular speed (radians a step), orbit radius (tiles) and angle, orbit
    // centre (the bolt sits at (ox + r cos ang, oy + r sin ang) with its own height), the size it
    // eases to, phase (0 appearing, 1 orbiting, 2 released, 3 converging, 4 collapsing), the climb
    // above oz while converging, steps left converging, its light.
    struct PPart : rt::Object {
        rt::Ref<h3d::parts::Particle> p;
        double sp = 0, ray = 0, ang = 0, ox = 0, oy = 0, oz = 0, size = 0;
        bool flashed = false;
        int32_t phase = 0;
        double dz = 0, lt = 0;
        rt::Ref<h3d::scene::PointLight> light;
    };
    static constexpr int BOLTS = 10;

    Game* game = nullptr;
    rt::Ref<h3d::parts::Particles> P;
    std::vector<rt::Ref<PPart>> parts;
    rt::Ref<logic::ScriptEntity> ally;
    rt::Ref<logic::ScriptEntity> invoc;  // null once the guardian has faded away
    std::vector<rt::Ref<h3d::scene::PointLight>> lights;
    rt::Callback<void()> onEnd;
    double ray = 1.0;  // the next bolt's orbit radius
    double stack = 0;  // the next captured bolt's extra climb
    std::vector<rt::Ref<PPart>> captured;  // in capture order
    rt::Ref<hxd::snd::Channel> chan;

    IggritPower();
    ~IggritPower() override;
    void construct(rt::Ref<logic::ScriptEntity> ally, rt::Ref<logic::ScriptEntity> invoc, rt::Callback<void()> onEnd);
    void setFx();
    void newBolt(double ang, double delay, double rise);
    void newFlash(const rt::Ref<h3d::parts::Particle>& src, double factor = 3.0);
    rt::Ref<h3d::scene::PointLight> addMobileLight(const rt::Ref<PPart>& b);
    void activeLight(const rt::Ref<h3d::scene::PointLight>& l);
    void playExplodeFx(Sprite& burst);
    // Takes every light of the sequence out of the scene.
    void remove();
    void getPower();

private:
    void boltUpdater();
    void glow();
    void fade();
    double A_ = 0.3;  // glow amplitude
};

}  // namespace ent::fx
