// The 2D guardian power sequences (ice: `ent.fx.SkadiPower`, wind: `ent.fx.PazuPower`), started
// by the script action `a_getInvocFX` with construct(ally handle, guardian handle, onEnd): seven
// bolts come out of the guardian, orbit it while it pulses with its colour, the guardian fades
// out after about four seconds, then each bolt is captured when it passes the window strictly
// between 0.3π and 0.5π of its orbit, spirals in on the ally for 100 steps and collapses; the
// ally shows its reception and onEnd is called once. Nothing holds the object but its callbacks
// on `Game.event`; the light followers end with their light.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
class Sprite;
namespace h2d {
class Anim;
class Bitmap;
class Tile;
}  // namespace h2d
namespace hxd::snd {
class Channel;
}
namespace logic {
class ScriptEntity;
}
namespace ent {
class Entity;
}

namespace ent::fx {

class GuardianPower : public rt::Object {
    QV_CLASS(GuardianPower, rt::Object)
public:
    // A bolt: its anim, angular speed (radians a step), orbit radius (pixels) and angle, orbit
    // centre (pixels; the bolt sits at (ox + r cos ang, oy − oz + r sin ang)), phase (0 appearing,
    // 1 orbiting, 2 released, 3 converging, 4 collapsing), steps left converging, its light.
    struct PPart : rt::Object {
        rt::Ref<h2d::Anim> p;
        double sp = 0, ray = 0, ang = 0, ox = 0, oy = 0, oz = 0, size = 0;
        bool flashed = false;
        int32_t phase = 0;
        double lt = 0;
        rt::Ref<h2d::Bitmap> light;
    };
    // What differs between the guardians.
    struct Look {
        const char* name;  // "glace" (ice) or "vent" (wind): the sounds' part
        const char* boltImage;
        const char* lightImage;
        double fps;
        double centreDy;     // added to the guardian's y for the ring centre, tiles
        double radius;       // ring radius factor
        double lightDy;      // the light sits this many pixels above its bolt
        double captureDy;    // added to the ally's y for the capture centre, tiles
        double captureRay;   // added to the capture radius, pixels
        bool collapseFlash;  // a flash when a bolt collapses
    };
    static constexpr double CAPTURE_MIN = 0.3, CAPTURE_MAX = 0.5;  // × π
    static constexpr int BOLTS = 7;

    Game* game = nullptr;
    std::vector<rt::Ref<PPart>> parts;
    rt::Ref<logic::ScriptEntity> ally;
    rt::Ref<logic::ScriptEntity> invoc;  // null once the guardian has faded away
    rt::Callback<void()> onEnd;
    std::vector<rt::Ref<h2d::Tile>> frames;
    std::vector<rt::Ref<h2d::Tile>> frames2;  // wind: the loop after the first play
    double size = 16;
    rt::Ref<Entity> figure;  // wind: the guardian figure standing in for the hidden guardian
    rt::Ref<hxd::snd::Channel> chan;

    GuardianPower();
    ~GuardianPower() override;
    void setFx();
    void newBolt(double ang, double delay, double heightFactor, double radiusFactor);
    void newFlash(const rt::Ref<h2d::Anim>& src, int factor = 1);
    rt::Ref<h2d::Bitmap> addLight(const rt::Ref<h2d::Anim>& a);
    virtual void getPower() = 0;
    const Look& look() const { return *look_; }

    // An angle brought into (−π, π] by the floating remainder.
    static double normalise(double a);
    // Whether a normalised angle lies strictly inside the capture window.
    static bool inWindow(double a);

protected:
    void start(const Look& look, const rt::Ref<logic::ScriptEntity>& ally, const rt::Ref<logic::ScriptEntity>& invoc,
               rt::Callback<void()> onEnd);
    void sound(const char* what, Entity* on);
    Entity& allyEntity() const;
    void placeBolt(PPart& b, double r);
    double distToCentre(const PPart& b) const;
    void boltUpdater();
    void glow(double amplitude);
    void fade();
    virtual void glowColour(double s) = 0;
    virtual void fadeStep(double dt, bool first) = 0;

private:
    const Look* look_ = nullptr;
    double A_ = 0.3;  // glow amplitude
};

}  // namespace ent::fx
