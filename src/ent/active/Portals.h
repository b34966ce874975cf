// Two small objects of the 3D levels: `LightPilar`, a pillar whose flame carries a warm point
// light, switched by the level script (a change runs its action hook; a lit pillar brightens the
// scene near the hero), and `Portal`, which runs its action hook on every step the unlocked hero
// stands in it and fades in from black on "appear".
#pragma once

#include "ent/active/Active.h"

namespace h3d::scene {
class Object;
class PointLight;
}  // namespace h3d::scene

namespace ent::active {

class LightPilar : public Active {
    QV_CLASS(LightPilar, Active)
public:
    rt::Ref<h3d::scene::Object> flame;
    rt::Ref<h3d::scene::PointLight> pt;

    LightPilar();
    ~LightPilar() override;
    void construct(const rt::String& kind, const rt::String& id, bool on, double x, double y);
    void remove() override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
    void activate(bool a) override;
    // Whether the pillar is in the environment's list of lights near the hero.
    bool listed() const;

protected:
    void releaseCallbacks() override;

private:
    void unlist();
};

class Portal : public Active {
    QV_CLASS(Portal, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
};

}  // namespace ent::active
