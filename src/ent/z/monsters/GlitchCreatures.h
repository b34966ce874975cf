// The creatures of the 3D top-down levels that are level mechanisms: the breaker (`Breaker`,
// "ZBreaker"), a block that charges along the hero's line, slams and slides back, laying a bridge
// at rest in its bridge form and killing at the first touch in the glitch level; the dark slime
// (`DarkSlime`, "ZDarkSlime"), a scalable slime whose family splits and merges and dies as one;
// the firebird (`Firebird`, "ZFirebird"), flying straight, turned by deflectors and set alight by
// light pillars; and the dead tree (`Blocking`, "ZDeadTree"). All four are models: placed in a 2D
// level they are refused with a reported error.
#pragma once

#include <optional>

#include "ent/z/monsters/Slime.h"

namespace hxd::snd {
class Channel;
}
namespace h3d::scene {
class PointLight;
}
class Sprite3d;

namespace ent::z::monsters {

class Breaker : public Mob {
    QV_CLASS(Breaker, Mob)
public:
    std::optional<int32_t> moving;  // direction code while charging or returning
    double mspeed = 0, mdist = 0, blockTime = 0;
    bool back = false, glitch = false, lockHoriz = false;
    double startX = 0, startY = 0;
    rt::Ref<hxd::snd::Channel> chanBack, chanAttack;

    // The charge's direction towards a target at (tx, ty) for a block at (bx, by): 4, 6, 1, 9, or
    // none (heights, walls and distance aside).
    static std::optional<int32_t> lineDirection(double bx, double by, double tx, double ty, bool lockHoriz);

    // Out of line: the sound channel's class is only declared here.
    Breaker();
    ~Breaker() override;
    void construct(const rt::String& kind, const rt::Value& data, double x, double y);
    void update(double dt) override;
    void stopSounds() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool powerBlock(const rt::String& power) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    bool heroCollide() override;
    void setBridge(bool on);
    bool bridgeForm() const;

private:
    void charge(double dt);
    void watch();
    void endRun();
};

class DarkSlime : public Slime {
    QV_CLASS(DarkSlime, Slime)
public:
    double zAcc = 0;
    DieHandler realDieEvent;
    double mergeWait = 180;

    void construct(const rt::String& kind, const rt::Value& data, double x, double y);
    void update(double dt) override;
    void die() override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;
    void spawn() override;
    void growUp();
    rt::Ref<DarkSlime> nearest(double maxDist);
    void merge();
    double scale() const;
    // The scale a level's data gives: a number, or 1.
    static double scaleOf(const rt::Value& data);

protected:
    void releaseCallbacks() override;
};

class Firebird : public Mob {
    QV_CLASS(Firebird, Mob)
public:
    rt::Ref<Entity> deflect;
    int32_t deflectDir = 0;
    bool hasRot = false, onFire = false;
    double ang = 0, time = 0;
    rt::Ref<Sprite3d> shadow;                // the blob under the bird, a child of its model
    rt::Ref<h3d::scene::PointLight> light;  // lit by the first fire, kept after it

    // Out of line: the shadow's and the light's classes are only declared here.
    Firebird();
    ~Firebird() override;
    void construct(const rt::String& kind, const rt::Value& data, double x, double y);
    void setZ() override;
    bool collideWith(Entity* other) override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateState(double dt) override;
    void setFire(bool on);
    // The heading after a deflector turned by r: a quarter turn left or right.
    static double deflected(double ang, double r);

private:
    // The bird's own meshes' materials: its model's, not the shadow's.
    void glowMaterials(const rt::String& texture);
};

class Blocking : public Mob {
    QV_CLASS(Blocking, Mob)
public:
    void construct(const rt::String& kind, double x, double y);
};

}  // namespace ent::z::monsters
