// The pressure plate (`ent.active.Dalle`, kinds "GlitchDalle" and "MamutDalle"): active while an
// entity its `allow` test accepts covers enough of it (any overlap for "GlitchDalle", more than
// 70 % otherwise); each change plays a sound and runs the plate's script.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Dalle : public Active {
    QV_CLASS(Dalle, Active)
public:
    rt::Callback<bool(rt::Ref<Entity>)> allow;

    void construct(const rt::String& kind, double x, double y, const rt::String& id);
    void update(double dt) override;
    bool heroAction(rt::Callback<void()>, rt::Callback<void()>) override { return false; }
    // The share of this plate's hit box that e's hit box covers.
    double coveredBy(Entity& e);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
