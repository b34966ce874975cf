// The spider: hangs on a thread under a ceiling, drops to the end of it, bounces, climbs back and
// rests, over and over; the hero passing right under it, or a hit, makes it let go, land and walk
// after the hero. In 2D levels the thread is a thin bar under the entities, in 3D ones a yarn model
// stretched to length.
#pragma once

#include "ent/p/Mob.h"

#include "game/Sprite3d.h"
#include "h2d/Bitmap.h"

namespace ent::p::monsters {

class Spider : public Mob {
    QV_CLASS(Spider, Mob)
public:
    double patrolY = 0;
    double yMin = 0;
    double yMax = 0;
    rt::Ref<Sprite3d> yarn;  // 3D levels
    double yarnHeight = 0;
    rt::Ref<h2d::Bitmap> rope;  // 2D levels
    bool patrolEnd = false;

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void remove() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void updateZ(double dt) override;
    void initC() override;
    bool onLift(double x, double y) override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;

    bool overHero();
    void updateBounds();
    // The thread's drawn length: the rope's y scale or the yarn's z scale.
    double threadScale();

private:
    void bounce();
    void waitLanding();
};

}  // namespace ent::p::monsters
